#include "door/session_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <regex>

namespace {

std::string utc(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

const char* end_name(SessionEnd end) {
    switch (end) {
        case SessionEnd::kGoodbye: return "goodbye";
        case SessionEnd::kHangUp: return "hang-up";
        case SessionEnd::kIdle: return "idle";
        case SessionEnd::kTimeUp: return "time-up";
        case SessionEnd::kSignal: return "signal";
        case SessionEnd::kError: return "error";
    }
    return "?";
}

// A name comes from the BBS's drop file: it is quoted, and nothing in it
// can break the line or the quoting.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 32 || c == 127) {
            out += '?';
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

std::string session_log_line(const SessionLog& log, std::time_t end_time) {
    std::string line = utc(log.start) + " " + utc(end_time);
    line += " node=" + (log.node > 0 ? std::to_string(log.node) : std::string("-"));
    line += " user=" + (log.user.empty() ? std::string("-") : quoted(log.user));
    line += " boards=";
    if (log.boards.empty()) line += "-";
    for (size_t i = 0; i < log.boards.size(); i++) {
        if (i > 0) line += ",";
        line += std::to_string(log.boards[i]);
    }
    line += " end=";
    line += end_name(log.end);
    return line + "\n";
}

bool session_log_write(SessionLog& log, std::time_t end_time) {
    if (log.path.empty() || log.written) return true;
    log.written = true;
    const int fd = open(log.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string line = session_log_line(log, end_time);
    const ssize_t n = write(fd, line.data(), line.size());
    close(fd);
    return n == static_cast<ssize_t>(line.size());
}

std::string session_log_check(const std::string& path) {
    // Checked in the directory the program runs in, so that no slip of the
    // SysOp's can turn a log line into part of a board's file.
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path full = fs::weakly_canonical(fs::absolute(path, ec), ec);
    static const std::regex kDirectoryFile(
        R"(init|intro|dialboard\.conf|select\.[0-9]+|file[0-9]{4})", std::regex::icase);
    if (!ec && full.parent_path() == fs::current_path(ec) &&
        std::regex_match(full.filename().string(), kDirectoryFile))
        return path + ": is one of the directory's own files";
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return path + ": " + std::strerror(errno);
    close(fd);
    return "";
}
