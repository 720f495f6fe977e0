// One line per session appended to the SysOp's log (--log=FILE): when it
// began and ended, who called from which node, which boards they read and
// how the session ended. The line goes out in one write to a file opened
// with O_APPEND, so that sessions on many nodes never interleave.
#pragma once

#include <cstdint>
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

/// How a call to a board ended.
enum class CallEnd {
    kHungUp,       ///< the user hung up (the call's menu)
    kBoardHungUp,  ///< the board closed the connection
    kBroken,       ///< the board broke the telnet protocol beyond repair
    kCallerGone,   ///< the caller hung up: the session ended
    kTimeUp,       ///< the caller's time ran out: the session ended
    kIdle,         ///< nothing either way for the idle time: the session ended
    kSignal,       ///< a fatal signal ended the session
    kGaveUp,       ///< the user gave up (Esc) before the board answered
    kNoAnswer,     ///< no answer within the limit
    kNoHost,       ///< the name gives no address
    kRefused,      ///< nothing listens on the port
    kFailed,       ///< any other failure to connect
};

/// A call to a board, for its line in the log.
struct CallLog {
    std::time_t start = 0, end = 0;
    int record = -1;                        ///< the board's record number
    std::string board;                      ///< its name, CP437
    std::string to;                         ///< host:port, as called
    std::string type;                       ///< telnet, raw or rlogin
    uint64_t from_board = 0, to_board = 0;  ///< bytes each way on the wire
    CallEnd how = CallEnd::kHungUp;
};

/// The log's word for a call's end: hung-up, board-hung-up, broken,
/// caller-gone, time-up, idle, signal, gave-up, no-answer, no-host,
/// refused, failed.
const char* session_log_call_end_word(CallEnd how);

/// The line for `call` in the log of `log`'s session, with its line end:
/// when it began and ended, the session's node and user, then the board
/// (record and name), where it was called, the bytes each way and how it
/// ended.
std::string session_log_call_line(const SessionLog& log, const CallLog& call);

/// Opens the log file for appending to check that it can be, as the
/// program starts, never waiting on a FIFO: "" when it can, or why not
/// ("not a regular file or a terminal" for anything but those; "is one of
/// the directory's own files" for init, intro, dialboard.conf, select.N
/// or fileNNNN in the folder `directory`, which it never opens).
std::string session_log_check(const std::string& path, const std::string& directory);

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

/// Appends the line of `call` (session_log_call_line) to the program's log,
/// if it has one, in one write. Returns false when it could not be written,
/// which is then said in one line on standard error.
bool session_log_note_call(const CallLog& call);

/// Writes the program's line, if it was not written yet, for a session
/// that a fatal signal ends in its handler: a hang-up for SIGHUP, a signal
/// for the others. Async-signal-safe.
void session_log_finish_by_signal(int sig);
