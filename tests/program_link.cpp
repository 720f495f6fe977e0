#include "program_link.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

ProgramLink failed(const std::string& what, int err) {
    ProgramLink p;
    p.error = what + ": " + std::strerror(err);
    return p;
}

// In the child: tells the parent why it could not go on, and ends.
[[noreturn]] void child_fails(int report, int status) {
    const int err = errno;
    [[maybe_unused]] ssize_t n = write(report, &err, sizeof err);
    _exit(status);
}

}  // namespace

ProgramLink program_start(Link link, const std::string& folder, const std::string& program,
                          const std::vector<std::string>& args) {
    // Made before the fork: the child only execs.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ProgramLink p;
    int in[2] = {-1, -1}, out[2] = {-1, -1};  // the program's side is [0] of `in`, [1] of `out`
    int pty = -1;
    if (link == Link::kPipes) {
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return failed("pipe", errno);
        p.to = in[1];
        p.from = out[0];
    } else if (link == Link::kSocket || link == Link::kHandle) {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
            return failed("socketpair", errno);
        in[0] = out[1] = sv[1];
        p.to = p.from = sv[0];
        p.same_fd = true;
        // A narrow window, as a caller's slow link has: a caller who stops
        // reading backs the program's output up after a few screens, even
        // when typeahead merges a burst of keys into one.
        const int window = 4096;
        setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &window, sizeof window);
    } else {
        pty = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (pty < 0 || grantpt(pty) != 0 || unlockpt(pty) != 0)
            return failed("no pseudo-terminal", errno);
        winsize ws{};
        ws.ws_col = 80;
        ws.ws_row = 25;
        ioctl(pty, TIOCSWINSZ, &ws);
        p.to = p.from = pty;
        p.same_fd = true;
    }
    const std::string tty_name = pty >= 0 ? ptsname(pty) : "";

    // Closed on exec: the parent reads nothing from it once the program runs,
    // or the errno of the step that failed.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return failed("pipe", errno);

    p.pid = fork();
    if (p.pid < 0) return failed("fork", errno);
    if (p.pid == 0) {
        if (chdir(folder.c_str()) != 0) child_fails(report[1], 126);
        if (pty >= 0) {
            setsid();
            const int tty = open(tty_name.c_str(), O_RDWR);
            if (tty < 0) child_fails(report[1], 126);
            ioctl(tty, TIOCSCTTY, 0);
            in[0] = out[1] = tty;
            setenv("LANG", "C.UTF-8", 1);
            setenv("LC_ALL", "C.UTF-8", 1);
        }
        if (link == Link::kHandle) {
            dup2(in[0], kHandleFd);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            if (null > 2) close(null);
        } else {
            dup2(in[0], 0);
            dup2(out[1], 1);
        }
        for (int fd : {in[0], in[1], out[0], out[1]})
            if (fd > 2 && !(link == Link::kHandle && fd == kHandleFd)) close(fd);
        signal(SIGPIPE, SIG_DFL);  // as a BBS would start it; the program sees to it
        execv(argv[0], argv.data());
        child_fails(report[1], 127);
    }
    close(report[1]);
    if (link == Link::kPipes) {
        close(in[0]);
        close(out[1]);
    } else if (link == Link::kSocket || link == Link::kHandle) {
        close(in[0]);
    }
    int err = 0;
    ssize_t n;
    do {
        n = read(report[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n > 0) {
        waitpid(p.pid, nullptr, 0);
        if (p.to >= 0) close(p.to);
        if (p.from >= 0 && !p.same_fd) close(p.from);
        return failed("cannot start " + program + " in " + folder, err);
    }
    return p;
}
