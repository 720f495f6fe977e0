#include "door/session_log.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "base/cp437.h"
#include "base/data_file.h"
#include "base/strings.h"
#include "base/unicode_text.h"

namespace {

// The line is built without allocating, so that it can be written from a
// signal handler as well: a fixed buffer, and no library call that is not
// safe there.
struct Line {
    char buf[2048];
    size_t len = 0;
    void add(char c) {
        if (len < sizeof buf) buf[len++] = c;
    }
    void add(std::string_view s) {
        for (char c : s) add(c);
    }
    void number(long v, int width = 1) {
        char digits[24];
        int n = 0;
        const bool negative = v < 0;
        unsigned long u =
            negative ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
        do {
            digits[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u > 0 && n < 24);
        if (negative) add('-');
        for (int i = n; i < width; i++) add('0');
        while (n > 0) add(digits[--n]);
    }
};

// Days since 1970-01-01 to a civil date (Howard Hinnant's algorithm):
// gmtime is not safe in a signal handler.
void add_utc(Line& line, std::time_t t) {
    long days = static_cast<long>(t / 86400);
    long secs = static_cast<long>(t % 86400);
    if (secs < 0) {
        secs += 86400;
        days--;
    }
    const long z = days + 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long day = doy - (153 * mp + 2) / 5 + 1;
    const long month = mp < 10 ? mp + 3 : mp - 9;
    const long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    line.number(year, 4);
    line.add('-');
    line.number(month, 2);
    line.add('-');
    line.number(day, 2);
    line.add('T');
    line.number(secs / 3600, 2);
    line.add(':');
    line.number(secs / 60 % 60, 2);
    line.add(':');
    line.number(secs % 60, 2);
    line.add('Z');
}

const char* end_name(SessionEnd end) {
    switch (end) {
        case SessionEnd::kGoodbye: return "goodbye";
        case SessionEnd::kHangUp: return "hang-up";
        case SessionEnd::kIdle: return "idle";
        case SessionEnd::kTimeUp: return "time-up";
        case SessionEnd::kSignal: return "signal";
        case SessionEnd::kError: return "error";
        case SessionEnd::kNoAnsi: return "no-ansi";
    }
    return "?";
}

// A name comes from the BBS's drop file: it is quoted, and nothing in it
// can break the line or the quoting, or act on a terminal the log is read
// on: control bytes, C1 among them, are written as \xNN. Taken as UTF-8
// (`utf8`), its whole characters are kept but for the C1 controls, and a
// byte of no whole character is written as \xNN too.
void add_quoted(Line& line, const std::string& s, bool utf8 = false) {
    static const char kHex[] = "0123456789abcdef";
    auto add_hex = [&line](unsigned char c) {
        line.add("\\x");
        line.add(kHex[c >> 4]);
        line.add(kHex[c & 15]);
    };
    line.add('"');
    for (size_t i = 0; i < s.size(); i++) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (utf8 && c >= 0x80) {
            const size_t n = utf8_length(std::string_view(s).substr(i));
            const bool c1 = n == 2 && c == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0;
            if (n == 0) {
                add_hex(c);
            } else if (c1) {
                add_hex(c);
                add_hex(static_cast<unsigned char>(s[++i]));
            } else {
                line.add(std::string_view(s).substr(i, n));
                i += n - 1;
            }
        } else if (c == '"' || c == '\\') {
            line.add('\\');
            line.add(static_cast<char>(c));
        } else if (text_is_control(c)) {
            add_hex(c);
        } else {
            line.add(static_cast<char>(c));
        }
    }
    line.add('"');
}

// The start, the end, the node and the user, as every line begins.
void add_head(Line& line, const SessionLog& log, std::time_t start, std::time_t end_time) {
    add_utc(line, start);
    line.add(' ');
    add_utc(line, end_time);
    line.add(" node=");
    if (log.node > 0)
        line.number(log.node);
    else
        line.add('-');
    line.add(" user=");
    if (log.user.empty())
        line.add('-');
    else
        add_quoted(line, log.user);
}

void end_line(Line& line) {
    // The line end survives a line too long for the buffer.
    if (line.len == sizeof line.buf) line.len--;
    line.add('\n');
}

void build(Line& line, const SessionLog& log, std::time_t end_time) {
    add_head(line, log, log.start, end_time);
    line.add(" boards=");
    if (log.boards.empty()) line.add('-');
    for (size_t i = 0; i < log.boards.size(); i++) {
        if (i > 0) line.add(',');
        line.number(log.boards[i]);
    }
    line.add(" end=");
    line.add(end_name(log.end));
    line.add(" addr=");
    line.add(log.addr.empty() ? std::string_view("-") : std::string_view(log.addr));
    line.add(" charset=");
    line.add(log.charset.empty() ? std::string_view("-") : std::string_view(log.charset));
    line.add(" size=");
    if (log.cols > 0 && log.rows > 0) {
        line.number(log.cols);
        line.add('x');
        line.number(log.rows);
    } else {
        line.add('-');
    }
    end_line(line);
}

// Appends `line` to the log at `path` in one write; false (said once on
// standard error) when it cannot be.
bool append_line(const std::string& path, const Line& line, std::string_view what) {
    // Through the guard: a FIFO put at the name since the start must not
    // hold the end of the session either.
    const int fd = data_file_open_append(path.c_str(), 0644);
    bool ok = fd >= 0;
    if (ok) {
        ok = write(fd, line.buf, line.len) == static_cast<ssize_t>(line.len);
        if (close(fd) != 0 && errno != EINTR) ok = false;
    }
    if (!ok) {
        // Said once, where the SysOp's messages go; built without
        // allocating, as the line is.
        Line said;
        said.add("dialboard: the session log ");
        said.add(std::string_view(path).substr(0, sizeof said.buf / 2));
        said.add(" could not be written; ");
        said.add(what);
        said.add(" is lost\n");
        [[maybe_unused]] const ssize_t n = write(2, said.buf, said.len);
    }
    return ok;
}

}  // namespace

void session_log_board(SessionLog& log, int record) {
    if (log.path.empty() || log.boards.size() < log.boards.capacity()) log.boards.push_back(record);
}

std::string session_log_line(const SessionLog& log, std::time_t end_time) {
    Line line;
    build(line, log, end_time);
    return std::string(line.buf, line.len);
}

bool session_log_write(SessionLog& log, std::time_t end_time) {
    if (log.path.empty() || log.written) return true;
    log.written = true;
    Line line;
    build(line, log, end_time);
    return append_line(log.path, line, "this session's line");
}

const char* session_log_call_end_word(CallEnd how) {
    switch (how) {
        case CallEnd::kHungUp: return "hung-up";
        case CallEnd::kBoardHungUp: return "board-hung-up";
        case CallEnd::kBroken: return "broken";
        case CallEnd::kCallerGone: return "caller-gone";
        case CallEnd::kTimeUp: return "time-up";
        case CallEnd::kIdle: return "idle";
        case CallEnd::kSignal: return "signal";
        case CallEnd::kGaveUp: return "gave-up";
        case CallEnd::kNoAnswer: return "no-answer";
        case CallEnd::kNoHost: return "no-host";
        case CallEnd::kRefused: return "refused";
        case CallEnd::kFailed: return "failed";
    }
    return "?";
}

namespace {

void build_call(Line& line, const SessionLog& log, const CallLog& call) {
    add_head(line, log, call.start, call.end);
    line.add(" call=");
    line.number(call.record);
    // The name is the directory's CP437, the log UTF-8 like the rest.
    line.add(" board=");
    add_quoted(line, cp437_to_utf8(call.board), true);
    line.add(" to=");
    add_quoted(line, call.to, true);
    line.add(" type=");
    line.add(call.type.empty() ? std::string_view("-") : std::string_view(call.type));
    line.add(" from_board=");
    line.number(static_cast<long>(call.from_board));
    line.add(" to_board=");
    line.number(static_cast<long>(call.to_board));
    line.add(" end=");
    line.add(session_log_call_end_word(call.how));
    end_line(line);
}

}  // namespace

std::string session_log_call_line(const SessionLog& log, const CallLog& call) {
    Line line;
    build_call(line, log, call);
    return std::string(line.buf, line.len);
}

namespace {

// Named as one of a directory's own files are (any case): init, intro,
// dialboard.conf, select.N, fileNNNN.
bool directory_file_name(std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const std::string_view n = name;
    return n == "init" || n == "intro" || n == "dialboard.conf" ||
           (n.substr(0, 7) == "select." && all_digits(n.substr(7))) ||
           (n.size() == 8 && n.substr(0, 4) == "file" && all_digits(n.substr(4)));
}

}  // namespace

std::string session_log_check(const std::string& path, const std::string& directory) {
    // Checked against the folder the directory lies in, so that no slip of
    // the SysOp's can turn a log line into part of a board's file.
    namespace fs = std::filesystem;
    std::error_code ec, ec2;
    const fs::path full = fs::weakly_canonical(fs::absolute(path, ec), ec);
    const fs::path folder = fs::weakly_canonical(fs::absolute(directory, ec2), ec2);
    if (!ec && !ec2 && full.parent_path() == folder &&
        directory_file_name(full.filename().string()))
        return path + ": is one of the directory's own files";
    const int fd = data_file_open_append(path.c_str(), 0644);
    if (fd < 0) return path + ": " + data_file_append_error(errno);
    close(fd);
    return "";
}

std::string session_log_address(int fd, const char* remote_addr) {
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    char text[INET6_ADDRSTRLEN] = "";
    if (fd >= 0 && getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0) {
        if (peer.ss_family == AF_INET) {
            const auto& in = reinterpret_cast<const sockaddr_in&>(peer);
            if (inet_ntop(AF_INET, &in.sin_addr, text, sizeof text)) return text;
        } else if (peer.ss_family == AF_INET6) {
            // A dual-stack listener sees IPv4 callers as ::ffff:a.b.c.d.
            const auto& in6 = reinterpret_cast<const sockaddr_in6&>(peer);
            if (IN6_IS_ADDR_V4MAPPED(&in6.sin6_addr)) {
                if (inet_ntop(AF_INET, &in6.sin6_addr.s6_addr[12], text, sizeof text)) return text;
            } else if (inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text)) {
                return text;
            }
        }
    }
    if (remote_addr == nullptr || *remote_addr == '\0') return "";
    // The environment is anyone's to set: nothing in it may split the
    // log's fields or act on a terminal the log is read on.
    std::string shown;
    for (char c : text_escaped(std::string_view(remote_addr).substr(0, 100))) {
        if (c == ' ')
            shown += "\\x20";
        else
            shown += c;
    }
    return shown;
}

void session_log_reset() {
    g_session_log = SessionLog{};
}

void session_log_begin(SessionLog log) {
    g_session_log = std::move(log);
    if (!g_session_log.path.empty()) g_session_log.boards.reserve(kBoardsLogged);
}

const SessionLog& session_log_current() {
    return g_session_log;
}

void session_log_note_board(int record) {
    session_log_board(g_session_log, record);
}

void session_log_note_end(SessionEnd end) {
    g_session_log.end = end;
}

void session_log_note_terminal(const std::string& charset, int cols, int rows) {
    g_session_log.charset = charset;
    g_session_log.cols = cols;
    g_session_log.rows = rows;
}

bool session_log_finish() {
    return session_log_write(g_session_log, std::time(nullptr));
}

bool session_log_note_call(const CallLog& call) {
    if (g_session_log.path.empty()) return true;
    Line line;
    build_call(line, g_session_log, call);
    return append_line(g_session_log.path, line, "a call's line");
}

void session_log_finish_by_signal(int sig) {
    if (g_session_log.written) return;
    g_session_log.end = sig == SIGHUP ? SessionEnd::kHangUp : SessionEnd::kSignal;
    session_log_write(g_session_log, std::time(nullptr));
}
