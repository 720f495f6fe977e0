// How a session ends. Every way out once the console has started (time
// up, idle, a hang-up, a fatal signal, the size notice's Esc, the goodbye,
// a start-up that cannot go on) is a ConsoleEnd thrown from where it was
// seen, most often a key wait, and caught by the one place that ends the
// program: the stack unwinds first (locks given up, files closed), and the
// terminal is put back once, there.
#pragma once

#include <string>
#include <string_view>

enum class EndCause {
    kGoodbye,  ///< the user said goodbye: the goodbye screen is drawn
    kQuit,     ///< Esc or q at the size notice
    kHangUp,   ///< the caller is gone: input ended, output closed or stalled, telnet broken
    kIdle,     ///< the caller did not answer the idle notice
    kTimeUp,   ///< the caller's time ran out
    kSignal,   ///< SIGTERM, SIGHUP, SIGINT or SIGQUIT
    kError,    ///< the program cannot go on; `message` says why
};

/// How long a caller's last screen stays up, unless a key is pressed,
/// before the line drops (con_leave with `linger`, console/leave.h).
inline constexpr int kLingerMs = 3000;

struct ConsoleEnd {
    int status = 0;  ///< the exit status (for kSignal the process dies of the signal)
    EndCause cause = EndCause::kHangUp;
    int signal = 0;       ///< the signal of a kSignal end
    std::string message;  ///< for standard error once the terminal is back; "" none
};

/// Ends the session: throws `end` for the one place that ends the program.
[[noreturn]] void con_end(ConsoleEnd end);

/// Ends the session for `cause`, with `status`.
[[noreturn]] void con_end(EndCause cause, int status = 0);

/// Ends the session with `status` (kError when it is not 0); `message`
/// goes to standard error once the terminal is back, where it stays above
/// the shell prompt.
[[noreturn]] void con_exit_with_message(int status, std::string_view message);

/// The session's end when a write failed or the input ended: a hang-up,
/// or the fatal signal that cut it short. For the console's own files.
[[noreturn]] void con_end_hang_up();

/// The end a fatal signal `sig` makes of the session (status 128 + sig).
ConsoleEnd con_signal_end(int sig, std::string message = "");

/// Called from the signal handler when a fatal signal ends the program
/// there rather than through ConsoleEnd (a second signal, or a program
/// stuck past kFatalSignalGraceMs): must be async-signal-safe.
void con_on_fatal_signal(void (*hook)(int sig));

/// Dies of `sig` with its default action (after con_leave of its end,
/// console/leave.h).
[[noreturn]] void con_die_of_signal(int sig);
