#include "door/dropfile.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "base/data_file.h"
#include "base/strings.h"
#include "base/unicode_text.h"

namespace {

// What is read of a drop file at most; a line of a few megabytes is still
// reported as the line it is.
constexpr size_t kLargestFile = 4u << 20;

// Splits on LF, dropping a CR before it: drop files come from DOS-born
// packages as often as from Unix ones.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A whole number, perhaps followed by text where the format allows it
// ("38400 BAUD,N,8,1"). False when it does not start with one.
bool leading_number(const std::string& s, long& value, bool whole) {
    const std::string t = trimmed(s);
    const char* end = t.data() + t.size();
    const auto [p, ec] = std::from_chars(t.data(), end, value);
    if (ec != std::errc() || p == t.data()) return false;
    return !whole || p == end;
}

constexpr size_t kLongestLine = 1024;

struct Reader {
    const std::string& name;
    const std::vector<std::string>& lines;
    std::string error;

    bool fail(size_t line, const std::string& why) {
        if (error.empty()) error = name + " line " + std::to_string(line) + ": " + why;
        return false;
    }
    bool text(size_t line, const char* what, std::string& out) {
        if (line > lines.size()) return fail(line, std::string("missing (") + what + ")");
        // No field of a drop file is near this long: a file of another kind.
        if (lines[line - 1].size() > kLongestLine)
            return fail(line, std::string(what) + " is " + std::to_string(lines[line - 1].size()) +
                                  " bytes long, more than any drop file holds");
        out = trimmed(lines[line - 1]);
        return true;
    }
    bool number(size_t line, const char* what, long low, long high, long& out, bool whole = true) {
        std::string t;
        if (!text(line, what, t)) return false;
        if (!leading_number(t, out, whole))
            return fail(line, std::string(what) + " '" + text_escaped(t) + "' is not a number");
        if (out < low || out > high)
            return fail(line, std::string(what) + " " + std::to_string(out) + " is out of range");
        return true;
    }
    bool number(size_t line, const char* what, long low, long high, int& out) {
        long v = 0;
        if (!number(line, what, low, high, v)) return false;
        out = static_cast<int>(v);
        return true;
    }
};

constexpr long kMaxMinutes = 24L * 60 * 366;

bool read_door32(Reader& r, DropFile& d) {
    long emulation = 0;
    long record = 0;
    long comm = 0;
    if (!r.number(1, "comm type", 0, 1L << 30, comm)) return false;
    if (comm > 2)
        return r.fail(1, "comm type " + std::to_string(comm) +
                             " is none of 0 (local), 1 (serial) or 2 (telnet)");
    d.comm_type = static_cast<int>(comm);
    return r.number(2, "handle", 0, 1 << 20, d.handle) &&
           r.number(3, "baud", 0, 1L << 30, d.baud) && r.text(4, "BBS name", d.bbs_name) &&
           r.number(5, "user record", 0, 1L << 30, record) && r.text(6, "real name", d.real_name) &&
           r.text(7, "alias", d.alias) && r.number(8, "security level", 0, 1L << 30, d.security) &&
           r.number(9, "minutes left", 0, kMaxMinutes, d.minutes_left) &&
           r.number(10, "emulation", 0, 4, emulation) && r.number(11, "node", 0, 1 << 20, d.node) &&
           (d.ansi = emulation != 0, d.pc_emulation = emulation >= 2, true);
}

bool read_dorinfo(Reader& r, DropFile& d) {
    std::string sysop_first, sysop_last, port, first, last, location;
    long networked = 0, graphics = 0;
    if (!(r.text(1, "BBS name", d.bbs_name) && r.text(2, "sysop's first name", sysop_first) &&
          r.text(3, "sysop's last name", sysop_last) && r.text(4, "port", port) &&
          r.number(5, "baud", 0, 1L << 30, d.baud, false) &&
          r.number(6, "network flag", 0, 1L << 30, networked) &&
          r.text(7, "user's first name", first) && r.text(8, "user's last name", last) &&
          r.text(9, "location", location) && r.number(10, "graphics mode", 0, 3, graphics) &&
          r.number(11, "security level", 0, 1L << 30, d.security) &&
          r.number(12, "minutes left", 0, kMaxMinutes, d.minutes_left)))
        return false;
    d.real_name = trimmed(first + " " + last);
    d.alias = d.real_name;
    d.ansi = graphics != 0;
    d.pc_emulation = graphics >= 2;
    return true;
}

// DOOR32.SYS opens with three numbers (comm type, handle, baud); a
// DORINFO1.DEF with the BBS's name and two of its sysop's.
bool looks_like_door32(const std::vector<std::string>& lines) {
    long v = 0;
    return !lines.empty() && leading_number(lines[0], v, true) &&
           (lines.size() < 2 || leading_number(lines[1], v, true));
}

// DORINFO1.DEF holds no node: a BBS writes node n's file as DORINFOn.DEF.
int node_from_name(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string name;
    for (const char c : base) name += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    constexpr std::string_view kHead = "dorinfo", kTail = ".def";
    if (name.size() <= kHead.size() + kTail.size() || name.compare(0, kHead.size(), kHead) != 0 ||
        name.compare(name.size() - kTail.size(), kTail.size(), kTail) != 0)
        return 0;
    const std::string number = name.substr(kHead.size(), name.size() - kHead.size() - kTail.size());
    if (number.size() > 6 || number.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stoi(number);
}

}  // namespace

DropFileResult dropfile_parse(const std::string& name, const std::string& text) {
    DropFileResult result;
    const std::vector<std::string> lines = split_lines(text);
    const std::string shown = text_escaped(name);
    Reader r{shown, lines, ""};
    if (looks_like_door32(lines)) {
        result.drop.format = DropFormat::kDoor32;
        result.ok = read_door32(r, result.drop);
    } else {
        result.drop.format = DropFormat::kDorinfo;
        result.ok = read_dorinfo(r, result.drop);
    }
    if (result.ok && result.drop.format == DropFormat::kDorinfo)
        result.drop.node = node_from_name(name);
    if (result.ok && result.drop.format == DropFormat::kDoor32 && result.drop.comm_type != 2)
        result.drop.handle = -1;  // a handle only means something for a socket
    result.error = r.error;
    return result;
}

DropFileResult dropfile_read(const std::string& path) {
    DropFileResult result;
    const std::string shown = text_escaped(path);
    // Through the data-file guard: a FIFO or a device must not hold the
    // door at its start.
    const int fd = data_file_open(path.c_str());
    if (fd < 0) {
        result.error = shown + ": " + data_file_error(errno);
        return result;
    }
    std::vector<uint8_t> bytes;
    bool more = false;
    const int error = data_file_read(fd, kLargestFile, bytes, more);
    close(fd);
    if (error != 0) {
        result.error = shown + ": " + std::strerror(error);
        return result;
    }
    if (more) {
        result.error = shown + ": larger than " + std::to_string(kLargestFile >> 20) +
                       " MiB, more than any drop file holds";
        return result;
    }
    return dropfile_parse(path, std::string(bytes.begin(), bytes.end()));
}

bool dropfile_handle_open(int fd) {
    return fd >= 0 && fcntl(fd, F_GETFD) != -1;
}

std::string dropfile_handle_problem(int fd) {
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return "is not open";
    if (S_ISSOCK(st.st_mode)) return "";
    // Anything else would take the session's bytes (a file, a pipe) or
    // give none (a folder): never written to.
    const char* what = S_ISREG(st.st_mode)    ? "a regular file"
                       : S_ISDIR(st.st_mode)  ? "a folder"
                       : S_ISFIFO(st.st_mode) ? "a pipe"
                       : S_ISCHR(st.st_mode)  ? "a device"
                                              : "not a socket";
    return std::string("is ") + what + ", not the caller's socket";
}
