// One line per session appended to the SysOp's log (--log=FILE): when it
// began and ended, who called from which node, which boards they read and
// how the session ended. The line goes out in one write to a file opened
// with O_APPEND, so that sessions on many nodes never interleave.
#pragma once

#include <ctime>
#include <string>
#include <vector>

enum class SessionEnd { kGoodbye, kHangUp, kIdle, kTimeUp, kSignal, kError, kNoAnsi };

struct SessionLog {
    std::string path;  ///< "": no log
    std::time_t start = 0;
    int node = 0;                          ///< 0: not known
    std::string user;                      ///< "": not known
    std::string addr;                      ///< the caller's address, escaped; "": not known
    std::string charset;                   ///< the caller's "utf8" or "cp437"; "": not known
    int cols = 0, rows = 0;                ///< the caller's window; 0: not known
    std::vector<int> boards;               ///< record numbers of the advertisements read, in order
    SessionEnd end = SessionEnd::kHangUp;  ///< what ends it unless something says otherwise
    bool written = false;
};

/// The program's session. Outside door/ it is reached only through the
/// session_log_ functions without a SessionLog (tests may look inside).
inline SessionLog g_session_log;

/// Boards a session's line names at most: the room reserved for them.
inline constexpr size_t kBoardsLogged = 4096;

/// Notes that the advertisement of board `record` was read. With a log
/// file, boards are named only while the room reserved for them lasts, so
/// that the list never moves under a signal handler writing the line.
void session_log_board(SessionLog& log, int record);

/// The line for `log`, ended at `end_time`, with its line end.
std::string session_log_line(const SessionLog& log, std::time_t end_time);

/// Appends the line to the log file once; later calls do nothing. Returns
/// false when the file cannot be opened (or is not a regular file or a
/// terminal) or written, which is then said in one line on standard error.
/// Safe in a signal handler while `log.boards` stays within the room
/// reserved for it.
bool session_log_write(SessionLog& log, std::time_t end_time);

/// The caller's address for the log: the peer of the socket `fd` (an
/// IPv4-mapped IPv6 peer as plain IPv4), else `remote_addr` (inetd's or
/// systemd's REMOTE_ADDR, may be null) with control bytes and spaces
/// escaped, else "".
std::string session_log_address(int fd, const char* remote_addr);

/// Opens the log file for appending to check that it can be, as the
/// program starts, never waiting on a FIFO: "" when it can, or why not
/// ("not a regular file or a terminal" for anything but those).
std::string session_log_check(const std::string& path);

// ---- the program's session -----------------------------------------------

/// No session: nothing is logged.
void session_log_reset();

/// Makes `log` the program's session; with a log file, room is reserved
/// for kBoardsLogged boards, so that the list never moves under a signal
/// handler writing the line.
void session_log_begin(SessionLog log);

/// The program's session as it stands.
const SessionLog& session_log_current();

/// Notes that the advertisement of board `record` was read.
void session_log_note_board(int record);

/// Notes how the session ended.
void session_log_note_end(SessionEnd end);

/// Notes the caller's terminal: "utf8" or "cp437", and its window (0 x 0:
/// not known).
void session_log_note_terminal(const std::string& charset, int cols, int rows);

/// Writes the program's line, ended now (session_log_write).
bool session_log_finish();

/// Writes the program's line, if it was not written yet, for a session
/// that a fatal signal ends in its handler: a hang-up for SIGHUP, a signal
/// for the others. Async-signal-safe.
void session_log_finish_by_signal(int sig);
