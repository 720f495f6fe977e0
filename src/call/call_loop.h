// A call on the wire, with the console's line handed over (console/line.h)
// for as long as it lasts: the board's name looked up and the board
// connected to, while the user may give up with Esc; then the board's
// bytes to the user's terminal and the user's keys to the board
// (call_link.h), until one side hangs up; Ctrl+]'s menu on the last row;
// a door caller's time and the idle time counted.
//
// One thread, one event loop (net/event_loop.h): the board's socket, the
// user's line and the console's signals are watched together, so that no
// side waits on the other. Nothing is held without bound: the board is
// read only while the user's terminal takes bytes (a slow caller's link is
// never outrun) and while what waits for the board fits its limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/telnet.h"
#include "door/session_log.h"
#include "net/board_probe.h"
#include "net/limits.h"

/// A door caller is warned this many minutes before their time runs out
/// in a call.
inline constexpr int kCallTimeWarningMinutes = 2;

/// How long the time warning holds the board back, unless a key comes first.
inline constexpr int kCallWarningMs = 5000;

/// How long a lone Esc waits for the rest of a key's sequence: a terminal
/// sends a key's sequence in one write; a caller's telnet or modem link may
/// split it, as the console's key wait knows.
inline constexpr int kCallEscapeWaitMs = 100;
inline constexpr int kCallEscapeWaitCallerMs = 300;

struct CallPlan {
    std::string host;  ///< a name or a numeric address, checked (board_link_problem)
    long port = 23;
    BoardKind kind = BoardKind::kTelnet;  ///< Telnet, Raw or RLogin
    TelnetClientAnswers answers;          ///< the user's terminal type and window
    NetLimits limits = kNetLimits;
    std::string dns_servers;  ///< "" for the system's; tests name their own on loopback
};

struct CallResult {
    CallEnd how = CallEnd::kFailed;
    bool connected = false;
    std::string detail;       ///< kFailed: why, as the system says it
    uint64_t from_board = 0;  ///< bytes read from the board
    uint64_t to_board = 0;    ///< bytes sent to the board
    /// The most bytes held at once for either side: what waited for the
    /// board, or one read's worth for the user's terminal.
    size_t most_held = 0;
};

/// Calls the board of `plan` and runs the call until it ends, filling in
/// `result`. The session's own ends (the caller gone, a fatal signal, the
/// caller's time up, idle) end the call too, as a ConsoleEnd, with
/// `result` as far as it got; the line is taken back either way.
void call_loop_run(const CallPlan& plan, CallResult& result);
