// The caller's details a BBS hands its doors in a drop file: DOOR32.SYS or
// DORINFO1.DEF, told apart by what the file holds rather than its name
// (BBS packages write either under any name).
#pragma once

#include <string>

enum class DropFormat { kDoor32, kDorinfo };

struct DropFile {
    DropFormat format = DropFormat::kDoor32;
    int comm_type = 0;  ///< DOOR32.SYS: 0 local, 1 serial, 2 telnet
    int handle = -1;    ///< DOOR32.SYS: the inherited socket when comm_type is 2
    long baud = 0;
    std::string bbs_name;
    std::string real_name;
    std::string alias;
    int security = 0;
    int minutes_left = 0;
    bool ansi = true;  ///< false: an ASCII-only caller
    /// The emulation named is one only PC terminal programs speak (AVATAR,
    /// RIP and the like), so the caller takes CP437. Plain ANSI says nothing
    /// of the character set: today's clients speak it in UTF-8 too.
    bool pc_emulation = false;
    int node = 0;
};

/// The outcome of reading: the details, or the one line that says which
/// file and line are at fault (without "dialboard: " or a line end).
struct DropFileResult {
    bool ok = false;
    DropFile drop;
    std::string error;
};

/// Parses the text of a drop file; `name` is used in the error.
DropFileResult dropfile_parse(const std::string& name, const std::string& text);

/// Reads and parses the drop file at `path`; a file that cannot be read is
/// an error naming it.
DropFileResult dropfile_read(const std::string& path);

/// True when `fd` is an open descriptor.
bool dropfile_handle_open(int fd);

/// Why the telnet handle `fd` cannot be the caller's link ("is not open",
/// "is a regular file, not the caller's socket", ...), or "" when it is an
/// open socket.
std::string dropfile_handle_problem(int fd);
