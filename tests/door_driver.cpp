// Drives the program as a BBS drives a door, or as a terminal does, and
// checks how it behaves when the caller hangs up.
//
//   door_driver MODE FOLDER PROGRAM [arg:ARG]... STEP...
//
// Each arg:ARG before the steps is an argument for PROGRAM.
// MODE is how the program is connected:
//   pipes   standard input and output are two pipes
//   socket  both are one end of a socket pair, as a telnet door gets
//   pty     a pseudo-terminal of 80 x 25 in a UTF-8 locale
//   handle  one end of a socket pair as descriptor 7, as a BBS hands a door
//           its caller; standard input and output are /dev/null
// The program runs in FOLDER. Each STEP is carried out in turn:
//   expect:TEXT   the output (since the last TEXT found) shows TEXT within 10 s
//   send:BYTES    BYTES are typed
//   idle:MS       nothing happens for MS ms, and the program uses at most a
//                 tenth of that in CPU time meanwhile: it waits, never spins
//   close-input   the program's input ends (a hang-up seen as end of input)
//   close-output  the program's output is closed (the caller gone)
//   close         the connection closes both ways
//   ends:MS       the program ends within MS ms
//   status:N      it ended with exit status N
//   save:FILE     everything the program wrote so far goes to FILE
//   stall         the caller stops reading the program's output
//   flood         with the caller stalled, PgDn and PgUp are typed until
//                 the program takes no more (it is stuck writing) or has
//                 ended; fails after 10 s
//   signal:NAME   the program gets signal NAME (TERM, HUP, INT)
//   died:NAME     it died of signal NAME
// Exits 0 when every step held; otherwise says which did not, on standard
// error, and kills the program.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "program_link.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kExpectMs = 10000;

struct Session {
    pid_t pid = -1;
    int to_program = -1;    ///< where typed bytes go
    int from_program = -1;  ///< where the program's output is read
    bool same_fd = false;   ///< socket and pty: one descriptor both ways
    std::string output;
    size_t mark = 0;       ///< output before this was matched already
    bool stalled = false;  ///< the caller reads no more output
    bool ended = false;
    int status = 0;
    rusage usage{};
};

Session g_session;

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "door_driver: %s\n", why.c_str());
    if (g_session.pid > 0 && !g_session.ended) kill(g_session.pid, SIGKILL);
    std::exit(1);
}

long elapsed_ms(Clock::time_point since) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// The program's CPU time so far in ms, from /proc.
long cpu_ms(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t paren = stat.rfind(')');
    if (paren == std::string::npos) return -1;
    std::istringstream fields(stat.substr(paren + 2));
    std::string field;
    long utime = 0, stime = 0;
    // After the name: state is field 3, utime 14, stime 15.
    for (int i = 3; i <= 15 && fields >> field; i++) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return (utime + stime) * 1000 / sysconf(_SC_CLK_TCK);
}

void check_ended(Session& s) {
    if (s.ended) return;
    int status = 0;
    const pid_t got = wait4(s.pid, &status, WNOHANG, &s.usage);
    if (got == s.pid) {
        s.ended = true;
        s.status = status;
    }
}

// Reads what the program wrote, waiting up to `ms` for it.
void pump(Session& s, int ms) {
    if (s.from_program < 0 || s.stalled) {
        if (ms > 0) poll(nullptr, 0, ms);
        return;
    }
    pollfd p{s.from_program, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return;
    char buf[4096];
    const ssize_t n = read(s.from_program, buf, sizeof buf);
    if (n > 0) {
        s.output.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // End of output; a pty says EIO once the program has gone.
        if (!s.same_fd) close(s.from_program);
        s.from_program = -1;
    }
}

void start(Session& s, const std::string& mode, const std::string& folder,
           const std::string& program, const std::vector<std::string>& args) {
    Link link = Link::kPipes;
    if (mode == "socket")
        link = Link::kSocket;
    else if (mode == "pty")
        link = Link::kPty;
    else if (mode == "handle")
        link = Link::kHandle;
    else if (mode != "pipes")
        fail("unknown mode " + mode);
    const ProgramLink p = program_start(link, folder, program, args);
    if (p.pid < 0) fail(p.error);
    s.pid = p.pid;
    s.to_program = p.to;
    s.from_program = p.from;
    s.same_fd = p.same_fd;
}

void expect(Session& s, const std::string& text) {
    const auto since = Clock::now();
    for (;;) {
        const size_t at = s.output.find(text, s.mark);
        if (at != std::string::npos) {
            s.mark = at + text.size();
            return;
        }
        check_ended(s);
        if ((s.ended && s.from_program < 0) || elapsed_ms(since) > kExpectMs)
            fail("never showed '" + text + "'" + (s.ended ? " (the program ended)" : ""));
        pump(s, 20);
    }
}

void send(Session& s, const std::string& bytes) {
    if (s.to_program < 0) fail("send after the input was closed");
    size_t done = 0;
    while (done < bytes.size()) {
        pump(s, 0);  // keep the program from blocking on a full output
        const ssize_t n = write(s.to_program, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR) fail("send: " + std::string(std::strerror(errno)));
        if (n > 0) done += static_cast<size_t>(n);
    }
}

void idle(Session& s, int ms) {
    const long cpu_before = cpu_ms(s.pid);
    const auto since = Clock::now();
    while (elapsed_ms(since) < ms) {
        pump(s, 10);
        check_ended(s);
        if (s.ended) fail("the program ended while waiting for a key");
    }
    const long used = cpu_ms(s.pid) - cpu_before;
    if (used * 10 > ms)
        fail("the program spun: " + std::to_string(used) + " ms of CPU in " + std::to_string(ms) +
             " ms of waiting");
    std::printf("idle %d ms: %ld ms of CPU\n", ms, used);
}

// Bytes written to the program that it has not read yet: what waits in a
// pipe, or in a socket's send queue; -1 when it cannot be told (a pty).
int unread_by_program(int fd) {
    int unread = 0;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !(S_ISSOCK(st.st_mode) || S_ISFIFO(st.st_mode))) return -1;
    if (ioctl(fd, S_ISSOCK(st.st_mode) ? TIOCOUTQ : FIONREAD, &unread) != 0) return -1;
    return unread;
}

// Types PgDn and PgUp in turn without reading, until the program has taken
// nothing for a while: its output is full and it is stuck writing, so its
// input fills up behind it (or it has ended, having given up on us). The
// first keys go one at a time, each once the program has read the one
// before (or has stopped reading): keys that arrive together are drawn as
// one screen (typeahead), and a PgDn and PgUp drawn together cost nothing,
// so a program that falls behind on a busy machine would never fill its
// output. Then they go as fast as they are taken.
void flood(Session& s) {
    if (!s.stalled) fail("flood: stall first");
    const int flags = fcntl(s.to_program, F_GETFL);
    fcntl(s.to_program, F_SETFL, flags | O_NONBLOCK);
    const std::string keys[2] = {"\x1b[6~", "\x1b[5~"};
    constexpr int kPacedKeys = 300;
    const auto since = Clock::now();
    auto progress = Clock::now();
    size_t sent = 0;
    bool paced = true;
    for (int i = 0; elapsed_ms(progress) < 500; i++) {
        if (elapsed_ms(since) > kExpectMs) fail("flood: the program still takes keys");
        const std::string& key = keys[i % 2];
        const ssize_t n = write(s.to_program, key.data(), key.size());
        if (n > 0) {
            sent += static_cast<size_t>(n);
            progress = Clock::now();
        }
        if (n > 0 && paced && i < kPacedKeys) {
            // Until the program has read it; not within 200 ms: it is stuck,
            // and the rest go as fast as they are taken. Where that cannot
            // be told, a couple of milliseconds apart.
            const auto written = Clock::now();
            paced = false;
            for (int unread; elapsed_ms(written) < 200; poll(nullptr, 0, 1)) {
                if ((unread = unread_by_program(s.to_program)) > 0) continue;
                if (unread < 0) poll(nullptr, 0, 2);
                paced = true;
                break;
            }
        } else if (n <= 0) {
            poll(nullptr, 0, 10);
        }
        check_ended(s);
        if (s.ended) break;
    }
    fcntl(s.to_program, F_SETFL, flags);
    std::printf("flood: %zu bytes typed before the program stopped taking them%s\n", sent,
                s.ended ? " (it had ended)" : "");
}

int signal_named(const std::string& name) {
    if (name == "TERM") return SIGTERM;
    if (name == "HUP") return SIGHUP;
    if (name == "INT") return SIGINT;
    fail("unknown signal " + name);
}

void close_input(Session& s) {
    if (s.same_fd) {
        if (shutdown(s.to_program, SHUT_WR) != 0) fail("close-input needs pipes or a socket");
    } else {
        close(s.to_program);
    }
    s.to_program = -1;
}

void close_output(Session& s) {
    if (s.same_fd) fail("close-output needs pipes");
    close(s.from_program);
    s.from_program = -1;
}

void close_all(Session& s) {
    close(s.to_program);
    if (!s.same_fd && s.from_program >= 0) close(s.from_program);
    s.to_program = s.from_program = -1;
}

void ends(Session& s, int ms) {
    const auto since = Clock::now();
    const long cpu_before = cpu_ms(s.pid);
    while (!s.ended) {
        if (elapsed_ms(since) > ms)
            fail("still running after " + std::to_string(ms) + " ms, " +
                 std::to_string(cpu_ms(s.pid) - cpu_before) + " ms of CPU meanwhile");
        pump(s, 5);
        check_ended(s);
    }
    // Anything still in the pipe is part of what it wrote.
    while (s.from_program >= 0 && !s.stalled) pump(s, 100);
    const timeval& u = s.usage.ru_utime;
    const timeval& k = s.usage.ru_stime;
    std::printf("ended after %ld ms, %ld ms of CPU in all\n", elapsed_ms(since),
                (u.tv_sec + k.tv_sec) * 1000 + (u.tv_usec + k.tv_usec) / 1000);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: door_driver pipes|socket|pty|handle FOLDER PROGRAM STEP...\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    Session& s = g_session;
    std::vector<std::string> args;
    int i = 4;
    for (; i < argc && std::strncmp(argv[i], "arg:", 4) == 0; i++) args.push_back(argv[i] + 4);
    start(s, argv[1], argv[2], argv[3], args);
    for (; i < argc; i++) {
        const std::string step = argv[i];
        const size_t colon = step.find(':');
        const std::string verb = step.substr(0, colon);
        const std::string arg = colon == std::string::npos ? "" : step.substr(colon + 1);
        if (verb == "expect") {
            expect(s, arg);
        } else if (verb == "send") {
            send(s, arg);
        } else if (verb == "idle") {
            idle(s, std::stoi(arg));
        } else if (verb == "close-input") {
            close_input(s);
        } else if (verb == "close-output") {
            close_output(s);
        } else if (verb == "close") {
            close_all(s);
        } else if (verb == "ends") {
            ends(s, std::stoi(arg));
        } else if (verb == "status") {
            if (!s.ended) fail("status: the program has not ended");
            if (!WIFEXITED(s.status))
                fail("the program died of signal " + std::to_string(WTERMSIG(s.status)));
            if (WEXITSTATUS(s.status) != std::stoi(arg))
                fail("exit status " + std::to_string(WEXITSTATUS(s.status)) + ", not " + arg);
        } else if (verb == "stall") {
            s.stalled = true;
        } else if (verb == "flood") {
            flood(s);
        } else if (verb == "signal") {
            kill(s.pid, signal_named(arg));
        } else if (verb == "died") {
            if (!s.ended) fail("died: the program has not ended");
            if (!WIFSIGNALED(s.status) || WTERMSIG(s.status) != signal_named(arg))
                fail("the program did not die of SIG" + arg);
        } else if (verb == "save") {
            std::ofstream f(arg, std::ios::binary);
            f << s.output;
            if (!f) fail("cannot write " + arg);
        } else {
            fail("unknown step " + step);
        }
    }
    if (!s.ended) {
        kill(s.pid, SIGKILL);
        waitpid(s.pid, nullptr, 0);
    }
    return 0;
}
