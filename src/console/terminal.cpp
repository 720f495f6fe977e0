#include "console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

namespace {

// What the signal handlers need, kept where they can reach it safely.
volatile sig_atomic_t g_in_fd = -1;
volatile sig_atomic_t g_out_fd = -1;
volatile sig_atomic_t g_raw = 0;
volatile sig_atomic_t g_out_tty = 0;
volatile sig_atomic_t g_out_flags = -1;  // the output's flags to put back; -1 none
termios g_saved{};
termios g_raw_mode{};
char g_exit_bytes[64];
volatile sig_atomic_t g_exit_len = 0;

volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;
volatile sig_atomic_t g_fatal = 0;  // a fatal signal waiting for the program to end of it
void (*volatile g_fatal_hook)(int) = nullptr;
// Fires kFatalSignalGraceMs after a fatal signal that no wait has ended of.
timer_t g_grace_timer{};
bool g_grace_timer_made = false;
// A self-pipe: a handler writes a byte, so a poll that began just before
// the signal still wakes up.
int g_wake[2] = {-1, -1};

void wake() {
    const int saved = errno;
    if (g_wake[1] >= 0) {
        const char b = 0;
        [[maybe_unused]] ssize_t n = write(g_wake[1], &b, 1);
    }
    errno = saved;
}

// Blocks SIGTTOU, returning the mask to put back. A shell that saw a
// process of our job stop or die (a wrapper script around us) may already
// have taken the terminal back; putting its mode back must then still
// work, not stop us for touching a terminal we no longer own.
sigset_t block_ttou() {
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &old);
    return old;
}

// Puts the terminal back as we found it; async-signal-safe, and never
// waits on a caller who stopped reading: the exit bytes go only to a
// terminal, which is non-blocking while we run, and the mode is set without
// waiting for output to drain.
void restore_from_handler() {
    const sigset_t old = block_ttou();
    if (g_out_tty && g_out_fd >= 0 && g_exit_len > 0) {
        [[maybe_unused]] ssize_t n = write(g_out_fd, g_exit_bytes, static_cast<size_t>(g_exit_len));
    }
    if (g_out_flags >= 0) fcntl(g_out_fd, F_SETFL, g_out_flags);
    if (g_raw) {
        tcsetattr(g_in_fd, TCSANOW, &g_saved);
        tcflush(g_in_fd, TCIFLUSH);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Dies of `sig` with its default action, as if we had never caught it.
void raise_default(int sig) {
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

// Puts the terminal back and dies of `sig`, from a handler.
void die_now(int sig) {
    if (g_fatal_hook) g_fatal_hook(sig);
    restore_from_handler();
    raise_default(sig);
}

void arm_grace(int ms) {
    if (!g_grace_timer_made) return;
    itimerspec at{};
    at.it_value.tv_sec = ms / 1000;
    at.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1000000;
    timer_settime(g_grace_timer, 0, &at, nullptr);
}

// The signal is noted and the wait woken, so that the program ends through
// its one way out (ConsoleEnd): locks given up, the log written. A second
// one does not wait.
void on_fatal_signal(int sig) {
    if (g_fatal != 0 || !g_grace_timer_made) die_now(sig);
    g_fatal = sig;
    wake();
    arm_grace(kFatalSignalGraceMs);
}

// No wait has seen the signal in time: the program is stuck elsewhere. A
// change of the directory's files holds the signals off (SignalHold) and is
// let finish; then the signal is delivered again.
void on_grace_over(int) {
    const int sig = g_fatal;
    if (sig == 0) return;
    sigset_t now;
    sigprocmask(SIG_BLOCK, nullptr, &now);
    if (sigismember(&now, sig)) {
        arm_grace(kFatalSignalGraceMs);
        return;
    }
    die_now(sig);
}

void make_grace_timer() {
    if (g_grace_timer_made) return;
    sigevent ev{};
    ev.sigev_notify = SIGEV_SIGNAL;
    ev.sigev_signo = SIGRTMIN;
    g_grace_timer_made = timer_create(CLOCK_MONOTONIC, &ev, &g_grace_timer) == 0;
}

// Our mode back and a repaint asked for; async-signal-safe.
void resume_from_handler() {
    if (g_raw) {
        // TCSANOW: never wait here for output a stalled terminal won't take.
        const sigset_t old = block_ttou();
        tcsetattr(g_in_fd, TCSANOW, &g_raw_mode);
        tcflush(g_in_fd, TCIFLUSH);
        sigprocmask(SIG_SETMASK, &old, nullptr);
    }
    g_continued = 1;
    wake();
}

void on_stop(int) {
    const int saved = errno;
    restore_from_handler();
    raise_default(SIGTSTP);
    // Here again after SIGCONT, or at once when the kernel discarded the
    // stop: with no job-control shell above us (a tmux pane's own command,
    // ssh -t, script -c) our process group is orphaned and never stops.
    // Either way the terminal was put back to normal, so take it again;
    // and writes must not block again.
    if (g_out_flags >= 0) fcntl(g_out_fd, F_SETFL, g_out_flags | O_NONBLOCK);
    struct sigaction sa {};
    sa.sa_handler = on_stop;
    sigaction(SIGTSTP, &sa, nullptr);
    resume_from_handler();
    errno = saved;
}

void on_continue(int) {
    const int saved = errno;
    resume_from_handler();
    errno = saved;
}

void on_resize(int) {
    g_resized = 1;
    wake();
}

void handle(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

void make_wake_pipe() {
    if (g_wake[0] >= 0) return;
    if (pipe(g_wake) != 0) return;
    for (int fd : g_wake) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
}

// A caller who stops reading must not hold a write for ever: output is
// written without blocking, and term_write waits on poll with a limit. A
// socket takes MSG_DONTWAIT per call, leaving the flags it shares with the
// BBS alone; anything else is made non-blocking until term_restore.
void make_output_nonblocking(Terminal& t) {
    struct stat st {};
    t.out_socket = fstat(t.out_fd, &st) == 0 && S_ISSOCK(st.st_mode);
    t.out_flags = -1;
    if (t.out_socket) return;
    const int flags = fcntl(t.out_fd, F_GETFL);
    if (flags < 0 || (flags & O_NONBLOCK)) return;
    if (fcntl(t.out_fd, F_SETFL, flags | O_NONBLOCK) == 0) t.out_flags = flags;
}

ssize_t write_some(const Terminal& t, std::string_view bytes) {
    if (t.out_socket)
        return send(t.out_fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    return write(t.out_fd, bytes.data(), bytes.size());
}

}  // namespace

bool term_open(Terminal& t, int in_fd, int out_fd) {
    t.in_fd = in_fd;
    t.out_fd = out_fd;
    t.in_tty = isatty(in_fd);
    t.out_tty = isatty(out_fd);
    t.raw = false;
    if (t.in_tty) {
        if (tcgetattr(in_fd, &t.saved) != 0) return false;
        termios raw = t.saved;
        raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                              ICRNL | IXON);
        raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
        raw.c_lflag |= ISIG;  // Ctrl+Z still suspends
        raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
        raw.c_cflag |= CS8;
        // Ctrl+C and Ctrl+\ arrive as keys: on the list Ctrl+C means goodbye.
        raw.c_cc[VINTR] = _POSIX_VDISABLE;
        raw.c_cc[VQUIT] = _POSIX_VDISABLE;
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        g_saved = t.saved;
        g_raw_mode = raw;
        g_in_fd = in_fd;
        if (tcsetattr(in_fd, TCSAFLUSH, &raw) != 0) return false;
        t.raw = true;
        g_raw = 1;
    }
    g_in_fd = in_fd;
    g_out_fd = out_fd;
    g_out_tty = t.out_tty;
    make_output_nonblocking(t);
    g_out_flags = t.out_flags;
    make_wake_pipe();
    handle(SIGRTMIN, on_grace_over);
    make_grace_timer();
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) handle(sig, on_fatal_signal);
    handle(SIGTSTP, on_stop);
    handle(SIGCONT, on_continue);
    handle(SIGWINCH, on_resize);
    signal(SIGPIPE, SIG_IGN);
    term_query_size(t);
    return true;
}

void term_set_exit_bytes(std::string_view bytes) {
    g_exit_len = 0;
    const size_t n = std::min(bytes.size(), sizeof g_exit_bytes);
    std::memcpy(g_exit_bytes, bytes.data(), n);
    g_exit_len = static_cast<sig_atomic_t>(n);
}

void term_restore(Terminal& t) {
    if (t.out_flags >= 0) {
        g_out_flags = -1;
        fcntl(t.out_fd, F_SETFL, t.out_flags);
        t.out_flags = -1;
    }
    if (!t.raw) return;
    g_raw = 0;
    const sigset_t old = block_ttou();
    if (t.stalled || g_fatal != 0) {
        // Output that nobody takes would never drain, and a signal must
        // not wait on it: set the mode now.
        tcsetattr(t.in_fd, TCSANOW, &t.saved);
        tcflush(t.in_fd, TCIFLUSH);
    } else {
        tcsetattr(t.in_fd, TCSAFLUSH, &t.saved);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    t.raw = false;
}

int term_fatal_signal() {
    return g_fatal;
}

void term_set_fatal_hook(void (*hook)(int sig)) {
    g_fatal_hook = hook;
}

void term_restore_after_signal(Terminal& t) {
    restore_from_handler();
    g_out_flags = -1;
    g_raw = 0;
    t.out_flags = -1;
    t.raw = false;
}

void term_die_of_signal(int sig) {
    raise_default(sig);
    // A signal whose default is not to die (none of ours) still ends us.
    _exit(128 + sig);
}

long term_read(Terminal& t, uint8_t* buf, size_t len, int timeout_ms) {
    // The output is watched too: a caller gone from it (a pipe's reader
    // closed, a socket shut) ends the wait as a hang-up of the input does,
    // rather than the program waiting for a key that can never come.
    // A fatal signal came: the program ends of it rather than wait.
    if (g_fatal != 0) return kReadSignal;
    pollfd fds[3] = {{t.in_fd, POLLIN, 0}, {t.out_fd, 0, 0}, {g_wake[0], POLLIN, 0}};
    const int n = poll(fds, g_wake[0] >= 0 ? 3 : 2, timeout_ms);
    if (n < 0) return errno == EINTR ? kReadSignal : kReadEnd;
    if (n == 0) return kReadTimeout;
    if (g_wake[0] >= 0 && (fds[2].revents & POLLIN)) return kReadSignal;
    if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) return kReadEnd;
    const ssize_t got = read(t.in_fd, buf, len);
    if (got > 0) return got;
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return kReadSignal;
    return kReadEnd;
}

bool term_write(Terminal& t, std::string_view bytes) {
    if (t.stalled || g_fatal != 0) return false;
    // The wait starts afresh whenever the caller takes a byte: a slow modem
    // is still a caller, one who takes nothing for the whole wait is not.
    int64_t waited_since = term_now_ms();
    while (!bytes.empty()) {
        const ssize_t n = write_some(t, bytes);
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            waited_since = term_now_ms();
        } else if (g_fatal != 0) {
            return false;  // the program ends of the signal: write no more
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int64_t left = t.write_wait_ms - (term_now_ms() - waited_since);
            if (left <= 0) {
                t.stalled = true;
                return false;
            }
            pollfd p{t.out_fd, POLLOUT, 0};
            poll(&p, 1, static_cast<int>(left));
        } else {
            return false;
        }
    }
    return true;
}

long term_write_now(Terminal& t, std::string_view bytes) {
    if (t.stalled || g_fatal != 0) return -1;
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write_some(t, bytes.substr(written));
        if (n > 0) {
            written += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            if (g_fatal != 0) return -1;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            return -1;
        }
    }
    return static_cast<long>(written);
}

void term_query_size(Terminal& t) {
    t.cols = 80;
    t.rows = 25;
    winsize ws{};
    if (t.out_tty && ioctl(t.out_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        t.cols = ws.ws_col;
        t.rows = ws.ws_row;
    }
}

int term_wake_fd() {
    return g_wake[0];
}

TermSignals term_take_signals() {
    TermSignals s;
    s.resized = g_resized != 0;
    s.continued = g_continued != 0;
    g_resized = 0;
    g_continued = 0;
    if (g_wake[0] >= 0) {
        char drain[64];
        while (read(g_wake[0], drain, sizeof drain) > 0) {
        }
    }
    return s;
}

int64_t term_now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}
