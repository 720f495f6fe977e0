/*
 * Treats a nodelist in two separate ways: as bytes, to compare its CRC, and as lines, to turn
 * systems into boards. Recognising a list and checking its CRC share after_first_line and
 * stated_crc. Reading the boards does not look at the CRC, so a caller that wants a damaged list
 * refused must check it first. Lines have to be read from the top down, because read_system keeps
 * the current zone and net in a Place that later lines depend on. A system's line ends as a board,
 * an error, a note, or nothing at all.
 */
#include "tools/nodelist.h"

#include <algorithm>
#include <cctype>

#include "base/strings.h"
#include "base/unicode_text.h"

namespace {

constexpr char kEndOfFile = '\x1a';
constexpr size_t kFieldsMin = 7;  // keyword,number,name,location,sysop,phone,speed
constexpr unsigned long kNumberMax = 65535;
constexpr const char* kTelnetPort = "23";
constexpr std::string_view kUnpublished = "-Unpublished-";

enum class Keyword { kNode, kZone, kRegion, kHost, kHub, kPvt, kHold, kDown, kUnknown };

struct KeywordName {
    const char* name;
    Keyword keyword;
};

constexpr KeywordName kKeywords[] = {
    {"", Keyword::kNode},     {"zone", Keyword::kZone}, {"region", Keyword::kRegion},
    {"host", Keyword::kHost}, {"hub", Keyword::kHub},   {"pvt", Keyword::kPvt},
    {"hold", Keyword::kHold}, {"down", Keyword::kDown},
};

// Case and outer blanks do not count. An empty field matches the table's "" entry and so is a
// plain node, not an unknown keyword.
Keyword keyword_of(const std::string& field) {
    const std::string wanted = lower(trimmed(field));
    for (const KeywordName& k : kKeywords)
        if (wanted == k.name) return k.keyword;
    return Keyword::kUnknown;
}

// A whole number from 0 to kNumberMax, or false.
bool read_number(std::string_view s, unsigned long& value) {
    // The length limit keeps stoul in range before the value is compared: 99999 gets past this
    // line and is refused by the next, 65535 is accepted.
    if (!all_digits(s) || s.size() > 5) return false;
    value = std::stoul(std::string(s));
    return value <= kNumberMax;
}

// The text of a name, place or sysop field: underscores as blanks, UTF-8.
std::string field_text(const std::string& field) {
    std::string text = field;
    // Done before trimming, so underscores at either end vanish as well. Address and phone do not
    // pass through here and keep theirs.
    std::replace(text.begin(), text.end(), '_', ' ');
    return trimmed(utf8_or_cp437(text));
}

// The part of `text` after its first line, without the closing Ctrl+Z.
std::string_view after_first_line(std::string_view text, std::string_view& first) {
    // A text of one line gives an empty rest; `first` loses its CR but would keep a Ctrl+Z, which
    // is taken off the rest alone.
    const size_t nl = text.find('\n');
    first = text.substr(0, nl);
    if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
    std::string_view rest = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (!rest.empty() && rest.back() == kEndOfFile) rest.remove_suffix(1);
    return rest;
}

// The CRC a first line gives at its end (": 12345"), or false.
bool stated_crc(std::string_view first, unsigned long& crc) {
    // The letter must follow the semicolon directly, which keeps out an ordinary comment such as
    // "; a note : 12".
    if (first.substr(0, 2) != ";A" && first.substr(0, 2) != ";a") return false;
    // The last colon counts, so the title before it may hold colons of its own.
    const size_t colon = first.rfind(':');
    if (colon == std::string_view::npos) return false;
    const std::string digits = trimmed(std::string(first.substr(colon + 1)));
    return read_number(digits, crc);
}

// What a host and port flag value ("host", "port", "host:port", "[v6]",
// "[v6]:port") gives.
struct HostPort {
    std::string host, port;
    bool port_bad = false;
};

// The order of the tests decides: "2323" is a port, "bbs.example.nl:2323" has one colon and is
// split, "2001:db8::7" has several and is a host as a whole. An IPv6 address with a port therefore
// needs the brackets.
HostPort host_and_port(std::string_view value) {
    HostPort hp;
    std::string_view port;
    if (!value.empty() && value[0] == '[') {
        const size_t close = value.find(']');
        hp.host = std::string(
            value.substr(1, close == std::string_view::npos ? value.size() - 1 : close - 1));
        if (close != std::string_view::npos && value.substr(close + 1, 1) == ":")
            port = value.substr(close + 2);
    } else if (all_digits(value)) {
        port = value;
    } else if (const size_t colon = value.find(':');
               colon != std::string_view::npos && value.rfind(':') == colon) {
        hp.host = std::string(value.substr(0, colon));
        port = value.substr(colon + 1);
    } else {
        hp.host = std::string(value);  // a bare IPv6 address, or a host alone
    }
    unsigned long n = 0;
    // An empty port, as in "host:", counts as not given and later becomes the default. Port 0 is
    // refused here since read_number lets it through, and to_string drops leading zeros: "0023"
    // gives "23".
    if (!port.empty()) {
        if (read_number(port, n) && n > 0)
            hp.port = std::to_string(n);
        else
            hp.port_bad = true;
    }
    return hp;
}

// Empty fields are kept, so the positions hold: ",464,Harbour_Light" gives "", "464" and
// "Harbour_Light". There is no quoting, a comma always separates.
std::vector<std::string> split_fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t at = 0;
    while (true) {
        const size_t comma = line.find(',', at);
        fields.push_back(
            line.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return fields;
}

// Where the lines above a system put it.
struct Place {
    // -1 stands for not set yet; 0 cannot, being a number a line may give.
    long zone = -1, net = -1;
};

// What one system's line gives: a board, a system that is none (with a
// note, or none), or a fault of the line.
struct SystemRead {
    enum Kind { kBoard, kNoBoard, kFault } kind = kBoard;
    std::string why = {};  ///< the note of kNoBoard, the fault of kFault
};

SystemRead fault(std::string why) {
    return {SystemRead::kFault, std::move(why)};
}

// One system's line, read into `row`; `place` follows the Zone, Region and
// Host lines.
SystemRead read_system(const std::string& line, Place& place, BoardRow& row) {
    const std::vector<std::string> f = split_fields(line);
    // Read before the checks below, so that a fault can be reported with the system's name even
    // when the line is too short.
    if (f.size() >= 3) row.name = field_text(f[2]);
    if (f.size() < kFieldsMin)
        return fault("a system's line has " + std::to_string(kFieldsMin) +
                     " fields at least (keyword,number,name,location,sysop,phone,speed); this "
                     "one has " +
                     std::to_string(f.size()));
    const Keyword keyword = keyword_of(f[0]);
    if (keyword == Keyword::kUnknown)
        return fault("'" + trimmed(f[0]) +
                     "' is no keyword of a nodelist (Zone, Region, Host, Hub, Pvt, Hold, Down, "
                     "or none)");
    unsigned long number = 0;
    if (!read_number(trimmed(f[1]), number))
        return fault("the number '" + trimmed(f[1]) + "' is not a whole number from 0 to 65535");
    long node = static_cast<long>(number);
    // Place changes before the flags are looked at: a Host that is down or has no telnet still
    // sets the net for the nodes after it. Zone 2 sets zone and net, so its own address is 2:2/0.
    // Hub, Pvt, Hold, Down and plain nodes keep their number and need a net set above them.
    switch (keyword) {
        case Keyword::kZone:
            place.zone = place.net = node;
            node = 0;
            break;
        case Keyword::kRegion:
        case Keyword::kHost:
            place.net = node;
            node = 0;
            break;
        default:
            if (place.net < 0)
                return fault("a node before any Zone, Region or Host line: its net is not known");
            break;
    }
    // Flags: ITN and its forms, INA, MO.
    bool telnet = false, mail_only = false;
    HostPort itn;
    std::string ina;
    for (size_t i = kFieldsMin; i < f.size(); i++) {
        const std::string flag = trimmed(f[i]);
        const size_t colon = flag.find(':');
        const std::string name = lower(flag.substr(0, colon));
        const std::string value = colon == std::string::npos ? "" : flag.substr(colon + 1);
        // The first ITN flag decides; a later one is passed over without a look at its port.
        if (name == "itn" && !telnet) {
            telnet = true;
            itn = host_and_port(value);
            if (itn.port_bad)
                return fault("the ITN flag's port in '" + flag + "' is no port from 1 to 65535");
        } else if (name == "ina" && ina.empty() && !value.empty()) {
            // Just the host is taken from INA; a port written with it is not used.
            ina = host_and_port(value).host;
        } else if (name == "mo") {
            mail_only = true;
        }
    }
    // Tested after the loop because MO may stand before or after ITN. The empty reason makes the
    // caller drop the system without a note.
    if (!telnet || mail_only || keyword == Keyword::kDown || keyword == Keyword::kHold)
        return {SystemRead::kNoBoard};
    std::string address = !itn.host.empty() ? itn.host : ina;
    // Takes the raw field, not row.name, whose underscores have already become blanks.
    if (address.empty() && row.name.find('.') != std::string::npos) address = trimmed(f[2]);
    // Without a Zone line above, the zone part is left off: net 280, node 464 gives "280/464".
    const std::string fidonet = (place.zone >= 0 ? std::to_string(place.zone) + ":" : "") +
                                std::to_string(place.net) + "/" + std::to_string(node);
    if (address.empty())
        return {SystemRead::kNoBoard,
                "system " + fidonet +
                    " offers telnet but gives no host to reach it by (ITN:host, INA:host, or a "
                    "name with a dot); left out"};
    row.extra["address"] = utf8_or_cp437(address);
    row.extra["port"] = itn.port.empty() ? kTelnetPort : itn.port;
    row.extra["type"] = "Telnet";
    // Given empty when unpublished: the list's word that there is none.
    const std::string phone = trimmed(f[5]);
    row.extra["phone"] = phone == kUnpublished ? "" : utf8_or_cp437(phone);
    row.extra["location"] = field_text(f[3]);
    row.extra["sysop"] = field_text(f[4]);
    row.extra["fidonet"] = fidonet;
    // The defaults of SystemRead: a board, with no reason.
    return {};
}

}  // namespace

uint16_t nodelist_crc(std::string_view bytes) {
    uint16_t crc = 0;
    for (unsigned char c : bytes) {
        // The byte enters at the high end and the bits leave from the top. The casts to 16 bits
        // cut off what is shifted out: 0x8000 becomes 0x10000, then 0x11021, and is kept as
        // 0x1021.
        crc = static_cast<uint16_t>(crc ^ (c << 8));
        for (int bit = 0; bit < 8; bit++)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

bool nodelist_recognised(std::string_view text) {
    std::string_view first;
    after_first_line(text, first);
    unsigned long crc = 0;
    // Whether the CRC is right plays no part here; a damaged list is still recognised as one.
    return stated_crc(first, crc);
}

NodelistCrc nodelist_check_crc(std::string_view text) {
    std::string_view first;
    const std::string_view rest = after_first_line(text, first);
    unsigned long stated = 0;
    if (!stated_crc(first, stated))
        return {NodelistCrc::kNone,
                "the first line gives no CRC (\";A ... : 12345\"), so the list is not checked"};
    uint16_t crc = nodelist_crc(rest);
    if (crc != stated && rest.find('\n') != std::string_view::npos) {
        // Unpacked as text: the CRs its lines were published with are gone.
        std::string published;
        published.reserve(rest.size() + rest.size() / 32);
        for (size_t i = 0; i < rest.size(); i++) {
            // A CR goes in just where an LF lacks one, so lines that kept theirs are not given a
            // second.
            if (rest[i] == '\n' && (i == 0 || rest[i - 1] != '\r')) published += '\r';
            published += rest[i];
        }
        // Taken over on a match alone; otherwise the message below gives the CRC of the bytes as
        // they came.
        if (nodelist_crc(published) == stated) crc = static_cast<uint16_t>(stated);
    }
    if (crc == stated) return {NodelistCrc::kRight, ""};
    return {NodelistCrc::kWrong, "the first line gives the CRC " + std::to_string(stated) +
                                     ", but the list's is " + std::to_string(crc) +
                                     ": it is damaged or was changed (--keep-going imports it "
                                     "all the same)"};
}

// Adds to `errors` and `notes` without clearing them. A line with a fault does not stop the
// reading, so one pass reports them all.
std::vector<BoardRow> nodelist_read_boards(const std::string& text, std::vector<RowError>& errors,
                                           std::vector<RowError>& notes) {
    std::vector<BoardRow> rows;
    Place place;
    size_t end = text.size();
    if (end > 0 && text[end - 1] == kEndOfFile) end--;
    int number = 0;
    for (size_t at = 0; at < end;) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos || nl > end) nl = end;
        std::string line = text.substr(at, nl - at);
        at = nl + 1;
        // Counts comments and blank lines too, so the numbers reported are those of the file
        // itself.
        number++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string t = trimmed(line);
        if (t.empty() || t[0] == ';') continue;
        // A fresh row for each line, so nothing of a system that was left out gets into the next.
        BoardRow row;
        row.line = number;
        const SystemRead read = read_system(line, place, row);
        if (read.kind == SystemRead::kBoard)
            rows.push_back(std::move(row));
        else if (read.kind == SystemRead::kFault)
            errors.push_back({number, read.why, row.name});
        else if (!read.why.empty())
            notes.push_back({number, read.why, row.name});
    }
    return rows;
}
