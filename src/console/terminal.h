// Terminal I/O: the one seam between the program and the outside world.
//
// A pair of file descriptors: a tty, a BBS door's standard input and
// output (a socket or pipe), or a test's pipe all run the same code. On a
// tty the terminal is put in raw mode and restored on every way out,
// signals included.
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

/// How long a write waits, by default, for a caller who takes no bytes.
inline constexpr int kWriteWaitMs = 60000;

struct Terminal {
    int in_fd = 0;
    int out_fd = 1;
    bool in_tty = false;       ///< input is a terminal (raw mode is ours to set)
    bool out_tty = false;      ///< output is a terminal (its size can be asked)
    bool raw = false;          ///< raw mode set and to be restored
    termios saved{};           ///< the terminal's mode as we found it
    int cols = 80, rows = 25;  ///< size of the output terminal
    bool out_socket = false;   ///< output is a socket: written with MSG_DONTWAIT
    int out_flags = -1;        ///< the output's file status flags to put back; -1 none
    /// How long a write waits for the caller to take any byte before the
    /// caller counts as gone.
    int write_wait_ms = kWriteWaitMs;
    bool stalled = false;  ///< a write gave up: nothing more is sent
};

/// Signals seen since the caller last looked. Set by the handlers only.
struct TermSignals {
    bool resized = false;    ///< SIGWINCH
    bool continued = false;  ///< SIGCONT after a stop: our mode is back, repaint all
};

/// Opens the terminal on the given descriptors: raw mode when input is a
/// tty (signals kept, Ctrl+C and Ctrl+\ delivered as keys), handlers for
/// SIGTERM, SIGHUP, SIGINT, SIGQUIT (noted for the wait to see, see
/// term_fatal_signal), SIGTSTP/SIGCONT, SIGWINCH; SIGPIPE ignored. Output is written without
/// blocking (O_NONBLOCK until term_restore, or MSG_DONTWAIT on a socket),
/// so that no write and no signal handler waits on a caller who stopped
/// reading. Returns false with errno set when the tty's mode cannot be read
/// or set.
bool term_open(Terminal& t, int in_fd, int out_fd);

/// Bytes written by the signal handler before the mode is restored (to
/// reset colours), only when output is a terminal and only what it takes
/// at once; at most 64 bytes are kept.
void term_set_exit_bytes(std::string_view bytes);

/// Puts the tty back in the mode it had, and the output's flags as they
/// were. Safe to call twice. Output still queued is waited for, unless the
/// caller stalled or a fatal signal is pending.
void term_restore(Terminal& t);

/// How long a fatal signal may wait for the program to see it (a wait
/// wakes at once) before the handler restores the terminal and dies of it
/// itself. A change that holds the signals off (blocked) is let finish first.
inline constexpr int kFatalSignalGraceMs = 500;

/// The fatal signal (SIGTERM, SIGHUP, SIGINT, SIGQUIT) that came and is
/// waiting for the program to end of it; 0 none. The handler only notes
/// it and wakes the wait: a second one, or one left waiting for
/// kFatalSignalGraceMs, restores the terminal and dies at once instead.
int term_fatal_signal();

/// Called from the signal handler just before it dies of a fatal signal
/// itself (see term_fatal_signal): must be async-signal-safe.
void term_set_fatal_hook(void (*hook)(int sig));

/// Puts the terminal back as the handler would for a signal: the exit
/// bytes, only to a terminal and only what it takes at once, and the
/// mode set without waiting for output to drain.
void term_restore_after_signal(Terminal& t);

/// Dies of `sig` with its default action, as if it had never been caught.
[[noreturn]] void term_die_of_signal(int sig);

inline constexpr long kReadTimeout = 0;  ///< nothing came within the wait
inline constexpr long kReadEnd = -1;     ///< end of input (a hang-up) or a read error
inline constexpr long kReadSignal = -2;  ///< a signal came; see term_take_signals

/// Reads what input there is, waiting up to `timeout_ms` (-1: for ever).
/// The output going away (its reader gone) while waiting is end of input too.
/// Returns the number of bytes read, or one of the kRead values above.
long term_read(Terminal& t, uint8_t* buf, size_t len, int timeout_ms);

/// Writes all of `bytes`. False when the other side is gone (EPIPE, EIO),
/// the write failed otherwise, a fatal signal is pending, or the caller
/// took no byte for t.write_wait_ms; t.stalled is then set and every later
/// write fails at once.
bool term_write(Terminal& t, std::string_view bytes);

/// Writes what the output takes of `bytes` now, without waiting: the
/// count written (0 when it takes nothing now), or -1 when the other side
/// is gone, the write failed otherwise, a fatal signal is pending or an
/// earlier write stalled.
long term_write_now(Terminal& t, std::string_view bytes);

/// Rereads the size of the output terminal (80 x 25 when it is not a tty).
void term_query_size(Terminal& t);

/// A descriptor that becomes readable when a signal came (a fatal one, a
/// window's new size, a resume), for a poll other than term_read's; -1 when
/// there is none. term_take_signals empties it.
int term_wake_fd();

/// Returns and clears the signals seen since the last call.
TermSignals term_take_signals();

/// Milliseconds on a clock that only goes forward, for waits with a limit.
int64_t term_now_ms();
