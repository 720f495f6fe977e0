/*
 * Keeps a record of how each board address has answered and derives from it marks, export columns
 * and pruning decisions. Text is loaded and parsed into a map by key; probe outcomes are merged
 * into that map, which is then formatted back to text. Lookups build the same key from a board's
 * contact fields, so key building and stored keys must stay in step. Zero stands for "never" in
 * every time, and a skipped probe is remembered but is not a try. No function here writes the file
 * or takes a lock.
 */
#include "directory/board_status.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "base/data_file.h"
#include "base/strings.h"

namespace {

constexpr std::string_view kHeader = "# dialboard board status 1";
constexpr size_t kFields = 10;
constexpr std::string_view kNone = "-";
constexpr char kHex[] = "0123456789abcdef";
// The parser refuses a file holding any other word. A word added here counts as a failure unless
// is_failure is told otherwise.
constexpr const char* kResultWords[] = {"answered", "mail",        "silent", "refused", "timeout",
                                        "no-host",  "unreachable", "reset",  "skipped"};
/// Counts past this many digits are no count of ours.
constexpr size_t kCountDigits = 12;
constexpr int64_t kSecondsPerDay = 24 * 60 * 60;

// A tab becomes \x09 and a newline \x0a, so the raw separators never occur inside a field and the
// line can be split before anything is unescaped.
std::string escape(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (u >= 0x20 && u < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        }
    }
    return out;
}

// Lower case only, as escape writes it; \x0A with a capital is refused, which keeps one spelling
// per byte.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The reverse of escape. A raw byte outside printable ASCII or an unfinished escape fails, and
// `out` then holds only the part before it.
bool unescape(std::string_view text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); i++) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u < 0x20 || u >= 0x7F) return false;
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            i++;
            continue;
        }
        // An escape takes four characters: for "\x09" at i = 0 the last index is 3, so the text
        // must be at least 4 long.
        if (i + 3 >= text.size() || text[i + 1] != 'x') return false;
        const int hi = hex_value(text[i + 2]), lo = hex_value(text[i + 3]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi << 4 | lo);
        i += 3;
    }
    return true;
}

std::string time_field(int64_t t) {
    return t == 0 ? std::string(kNone) : board_status_time(t);
}

bool parse_time_field(std::string_view text, int64_t& t) {
    if (text == kNone) {
        t = 0;
        return true;
    }
    return board_status_parse_time(text, t);
}

bool parse_count(std::string_view text, long& n) {
    // The digit limit keeps v below 10^12, which a 64-bit long holds with room to spare.
    if (text.empty() || text.size() > kCountDigits) return false;
    long v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    n = v;
    return true;
}

// Gives one part more than there are separators, empty ones included: "a\t" is "a" and "". An
// empty banner at the end of a line therefore still counts as its tenth field.
std::vector<std::string_view> split(std::string_view text, char by) {
    std::vector<std::string_view> parts;
    size_t at = 0;
    for (size_t cut; (cut = text.find(by, at)) != std::string_view::npos; at = cut + 1)
        parts.push_back(text.substr(at, cut - at));
    parts.push_back(text.substr(at));
    return parts;
}

// One line's entry, or why it is not one.
std::string parse_line(std::string_view line, BoardStatusEntry& e) {
    const std::vector<std::string_view> f = split(line, '\t');
    if (f.size() != kFields)
        return std::to_string(f.size()) + " fields where there are " + std::to_string(kFields);
    if (!unescape(f[0], e.key) || e.key.empty()) return "a bad address";
    if (!parse_time_field(f[1], e.first_seen) || !parse_time_field(f[2], e.last_answered) ||
        !parse_time_field(f[3], e.last_try) || !parse_time_field(f[6], e.failing_since))
        return "a bad time";
    // An answer is also a try, so more answers than tries cannot come from board_status_apply.
    if (!parse_count(f[4], e.tries) || !parse_count(f[5], e.answers) || e.answers > e.tries)
        return "bad counts of tries and answers";
    e.results.clear();
    if (f[7] != kNone) {
        for (std::string_view w : split(f[7], ',')) {
            if (!board_status_result_known(w)) return "an unknown result";
            e.results.emplace_back(w);
        }
    }
    if (e.results.size() > kBoardResultsKept) return "more results than are kept";
    if (!unescape(f[8], e.software) || !unescape(f[9], e.banner)) return "a bad escape";
    return "";
}

// Expects a known result word; everything but these two counts as failed, "mail" included. Callers
// pass over skips before asking.
bool is_failure(const std::string& result) {
    return result != "answered" && result != "skipped";
}

std::string lower_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The port a connection type answers on when the advertisement gives
// none; 0 when it has no usual port (Raw).
long usual_port(std::string_view type) {
    // Blanks, tabs and hyphens are dropped and case is ignored, so "RLogin Reversed" becomes
    // "rloginreversed" and gives 513. No type at all is taken as Telnet.
    std::string t;
    for (const char c : lower_ascii(type))
        if (c != ' ' && c != '-' && c != '\t') t += c;
    if (t.empty() || t == "telnet") return 23;
    if (t == "rlogin" || t == "rloginreversed") return 513;
    if (t == "ssh" || t == "sshna") return 22;
    return 0;
}

std::string field(const std::map<std::string, std::string>& m, const char* name) {
    const auto it = m.find(name);
    return it == m.end() ? "" : trimmed(it->second);
}

}  // namespace

bool board_status_result_known(std::string_view word) {
    for (const char* w : kResultWords)
        if (word == w) return true;
    return false;
}

std::string board_status_time(int64_t t) {
    if (t == 0) return "";
    const time_t tt = static_cast<time_t>(t);
    tm u{};
    if (!gmtime_r(&tt, &u)) return "";
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &u);
    return buf;
}

bool board_status_parse_time(std::string_view text, int64_t& t) {
    // YYYY-MM-DDTHH:MM:SSZ, each digit where it stands.
    constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != kShape.size()) return false;
    for (size_t i = 0; i < text.size(); i++) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return false;
    }
    // Reads n digits from `at`; the shape check above has made sure they are digits.
    auto num = [&](size_t at, size_t n) {
        int v = 0;
        for (size_t i = at; i < at + n; i++) v = v * 10 + (text[i] - '0');
        return v;
    };
    tm u{};
    u.tm_year = num(0, 4) - 1900;
    u.tm_mon = num(5, 2) - 1;
    u.tm_mday = num(8, 2);
    u.tm_hour = num(11, 2);
    u.tm_min = num(14, 2);
    u.tm_sec = num(17, 2);
    if (u.tm_mon > 11 || u.tm_mday < 1 || u.tm_mday > 31 || u.tm_hour > 23 || u.tm_min > 59 ||
        u.tm_sec > 59)
        return false;
    const time_t v = timegm(&u);
    // Zero means "never" in an entry, so the epoch itself and anything earlier cannot be a
    // recorded time.
    if (v <= 0) return false;
    // Set before the last check, so `t` is to be used only when the result is true.
    t = v;
    // A day past its month's end (02-30) reads back as another date.
    return board_status_time(t) == text;
}

std::string board_status_format(const BoardStatus& status) {
    std::string out(kHeader);
    out += '\n';
    // The map's order gives the sorted lines.
    for (const auto& [key, e] : status.entries) {
        std::string results;
        for (const std::string& r : e.results) results += (results.empty() ? "" : ",") + r;
        out += escape(e.key) + '\t' + time_field(e.first_seen) + '\t' +
               time_field(e.last_answered) + '\t' + time_field(e.last_try) + '\t' +
               std::to_string(e.tries) + '\t' + std::to_string(e.answers) + '\t' +
               time_field(e.failing_since) + '\t' +
               (results.empty() ? std::string(kNone) : results) + '\t' + escape(e.software) + '\t' +
               escape(e.banner) + '\n';
    }
    return out;
}

// Stops at the first bad line. An entry is added only after its line has passed every check, so
// the map then holds the good lines before it.
std::string board_status_parse(std::string_view text, BoardStatus& status) {
    status.entries.clear();
    if (text.empty()) return "";  // made by hand, or by touch: no board probed yet
    if (text.back() != '\n') return "its last line is cut short";
    // The final newline is taken off first, or split would give an empty last line that fails as
    // an entry.
    std::vector<std::string_view> lines = split(text.substr(0, text.size() - 1), '\n');
    if (lines[0] != kHeader) return "line 1: not a board status file of this version";
    for (size_t i = 1; i < lines.size(); i++) {
        BoardStatusEntry e;
        std::string why = parse_line(lines[i], e);
        if (why.empty() && status.entries.count(e.key)) why = "an address given twice";
        if (!why.empty()) return "line " + std::to_string(i + 1) + ": " + why;
        status.entries.emplace(e.key, std::move(e));
    }
    return "";
}

// Outcomes are merged in the order given. For a new address that is silent at 1000 and answers at
// 2000, tries is 2, answers 1, last_answered 2000 and failing_since 0 again.
void board_status_apply(BoardStatus& status, const std::vector<BoardStatusOutcome>& outcomes,
                        int64_t now) {
    for (const BoardStatusOutcome& o : outcomes) {
        BoardStatusEntry& e = status.entries[o.key];
        // operator[] has just made an empty entry if there was none, and an empty key is how a new
        // one is told apart.
        if (e.key.empty()) {
            e.key = o.key;
            e.first_seen = now;
        }
        e.results.push_back(o.result);
        // Drops from the front, where the oldest results are; skips take up places too.
        if (e.results.size() > kBoardResultsKept)
            e.results.erase(e.results.begin(),
                            e.results.begin() +
                                static_cast<std::ptrdiff_t>(e.results.size() - kBoardResultsKept));
        // Banner and software change together, so the software named always belongs to the banner
        // kept. A probe without a banner leaves both alone.
        if (!o.banner.empty()) {
            e.banner = o.banner;
            e.software = o.software;
        }
        // Must come after the result is stored and before the counts: a skip shows in the results
        // but changes no count or try time.
        if (o.result == "skipped") continue;
        e.tries++;
        e.last_try = now;
        if (o.result == "answered") {
            e.answers++;
            e.last_answered = now;
            e.failing_since = 0;
        } else if (e.failing_since == 0) {
            // Only the first failure of a run sets this; later ones leave it, so the run's length
            // can be measured.
            e.failing_since = now;
        }
    }
}

int board_status_drop_gone(BoardStatus& status, const std::set<std::string>& present,
                           int64_t run_started) {
    int dropped = 0;
    for (auto it = status.entries.begin(); it != status.entries.end();) {
        const BoardStatusEntry& e = it->second;
        // The comparison includes equality, so an entry touched in the very second the run started
        // is kept.
        const bool touched_since = e.first_seen >= run_started || e.last_try >= run_started;
        if (present.count(it->first) || touched_since) {
            ++it;
            continue;
        }
        it = status.entries.erase(it);
        dropped++;
    }
    return dropped;
}

// Walks back from the newest result. With "refused, timeout, skipped, silent" three failures are
// found; if failing_since is 1000 and last_try 173800, the difference is 172800 seconds, exactly
// the 48 hours needed, and the answer is true. One "answered" among the last three tries makes it
// false.
bool board_status_not_answering(const BoardStatusEntry& e) {
    int failed = 0;
    for (auto it = e.results.rbegin(); it != e.results.rend() && failed < kNotAnsweringTries;
         ++it) {
        if (*it == "skipped") continue;
        if (!is_failure(*it)) return false;
        failed++;
    }
    return failed >= kNotAnsweringTries && e.failing_since != 0 &&
           e.last_try - e.failing_since >= kNotAnsweringSeconds;
}

BoardMark board_status_mark(const BoardStatusEntry* e) {
    if (!e || e->tries == 0) return BoardMark::kNeverTried;
    // Asked before the loop, which would call such a board merely failing.
    if (board_status_not_answering(*e)) return BoardMark::kNotAnswering;
    for (auto it = e->results.rbegin(); it != e->results.rend(); ++it) {
        if (*it == "skipped") continue;
        return *it == "answered" ? BoardMark::kAnswered : BoardMark::kFailing;
    }
    // Reached when the kept results hold no try, as when 30 skips have pushed the older ones out,
    // even if tries is above 0.
    return BoardMark::kNeverTried;
}

BoardStatusColumns board_status_columns(const BoardStatusEntry* e) {
    BoardStatusColumns c;
    if (!e) return c;
    // The last word as it stands, so a skip shows here as "skipped", while board_status_mark looks
    // past it.
    if (!e->results.empty()) c.status = e->results.back();
    c.last_answered = board_status_time(e->last_answered);
    c.tries = e->tries;
    c.answers = e->answers;
    c.software = e->software;
    c.not_answering = board_status_not_answering(*e);
    return c;
}

// Without a host the key stays empty, which board_status_find takes as no entry. Otherwise
// "BBS.Example.org" with no port and type Telnet gives the key "bbs.example.org:23".
BoardAddress board_status_address(const std::map<std::string, std::string>& contact) {
    BoardAddress a;
    a.host = field(contact, "address");
    a.type = field(contact, "type");
    if (a.host.empty()) return a;
    const std::string port = field(contact, "port");
    long n = 0;
    if (port.empty())
        a.port = usual_port(a.type);
    else
        a.port = parse_count(port, n) && n <= 0xFFFFFF ? n : -1;
    std::string host = lower_ascii(a.host);
    // A colon in the host means an IPv6 address; the brackets keep its colons apart from the
    // port's, as in "[2001:db8::1]:23".
    if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
    // A readable port is written from its number, so "0023" and "23" share one key. One that
    // cannot be read keeps its text, so "abc" gives "host:abc" and not "host:-1".
    a.key = host + ":" + (a.port >= 0 ? std::to_string(a.port) : port);
    return a;
}

// The pointer is into `status` and lasts only until that entry is erased or the map is cleared or
// destroyed.
const BoardStatusEntry* board_status_find(const BoardStatus& status,
                                          const std::map<std::string, std::string>& contact) {
    const BoardAddress a = board_status_address(contact);
    if (a.key.empty()) return nullptr;
    const auto it = status.entries.find(a.key);
    return it == status.entries.end() ? nullptr : &it->second;
}

bool board_status_prunable(const BoardStatusEntry& e, int64_t now, int days) {
    if (e.tries == 0 || !board_status_not_answering(e)) return false;
    // Counts from the last answer, or from the first failed try for a board that never answered.
    // With days = 30 the span must reach 2592000 seconds. The cast makes the product 64-bit before
    // it can overflow an int.
    const int64_t since = e.last_answered != 0 ? e.last_answered : e.failing_since;
    return since != 0 && now - since >= static_cast<int64_t>(days) * kSecondsPerDay;
}

BoardStatusRead board_status_load(const std::string& path, BoardStatus& status,
                                  std::string& problem) {
    status.entries.clear();
    problem.clear();
    const int fd = data_file_open(path.c_str());
    if (fd < 0) {
        // No file is an ordinary state: `problem` stays empty and the map is empty too.
        if (errno == ENOENT) return BoardStatusRead::kMissing;
        problem = data_file_error(errno);
        return BoardStatusRead::kNotAFile;
    }
    std::vector<uint8_t> bytes;
    bool more = false;
    const int err = data_file_read(fd, kTextFileCap, bytes, more);
    // Closed before the checks, so no return below leaves the descriptor open.
    close(fd);
    if (err != 0) {
        problem = std::string("cannot be read: ") + std::strerror(err);
        return BoardStatusRead::kDamaged;
    }
    // Text over the cap is not parsed at all, so `status` stays empty here.
    if (more) {
        problem = "longer than a status file grows";
        return BoardStatusRead::kDamaged;
    }
    // An empty file parses as whole with no entries, giving kOk and not kMissing.
    problem = board_status_parse(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), status);
    return problem.empty() ? BoardStatusRead::kOk : BoardStatusRead::kDamaged;
}
