// The one place where a session ends: whatever ended it (the goodbye, time
// up, idle, a hang-up, a fatal signal, the size notice, a start that cannot
// go on) comes here as the ConsoleEnd that unwound the program, and is
// finished the same way: the goodbye drawn where the ending shows it, the
// terminal given back, the session's line logged, then the exit.
#pragma once

#include "console/console.h"
#include "door/session_log.h"

/// How the session log names an ending.
SessionEnd session_end_logged_as(const ConsoleEnd& end);

/// Does all that `end` needs but the exit: for idle and time up, draws the
/// goodbye screen; gives the terminal back (con_leave), a caller's line
/// lingering on the goodbye; writes the session's log line. Returns the end
/// as it turned out (a fatal signal may overtake it meanwhile).
ConsoleEnd session_end_finish(const ConsoleEnd& end);

/// Finishes the session (session_end_finish), then exits with its status,
/// or dies of its signal with that signal's default action.
[[noreturn]] void session_end(const ConsoleEnd& end);
