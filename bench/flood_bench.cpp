// A caller's flood during the terminal probe: the real program on a
// socket, as a door gets its caller, asks the terminal what it is while
// the caller sends MEGABYTES of keys (Down arrows) as fast as the link
// takes them and then half-closes the line. Prints how long the sending
// took, how long the session lasted, and the CPU time the program used
// from its start to its end. Asserts nothing.
//
//   flood_bench DIALBOARD SAMPLE_DIR [MEGABYTES]   (30 by default)
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "program_link.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

double cpu_seconds(const rusage& ru) {
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: flood_bench DIALBOARD SAMPLE_DIR [MEGABYTES]\n");
        return 2;
    }
    const std::string program = argv[1];
    const size_t megabytes = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 30;
    const size_t total = megabytes << 20;
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("dialboard-flood-" + std::to_string(getpid())))
            .string();
    std::filesystem::remove_all(dir);
    std::filesystem::copy(argv[2], dir, std::filesystem::copy_options::recursive);

    const auto began = Clock::now();
    const ProgramLink link = program_start(Link::kSocket, dir, program);
    if (link.pid < 0) {
        std::fprintf(stderr, "flood_bench: %s\n", link.error.c_str());
        return 1;
    }
    fcntl(link.to, F_SETFL, O_NONBLOCK);
    std::string chunk;
    while (chunk.size() < 65536) chunk += "\x1b[B";
    size_t sent = 0, received = 0;
    double sent_at = -1;
    bool open = true;
    for (;;) {
        pollfd p{link.to, static_cast<short>(POLLIN | (sent < total ? POLLOUT : 0)), 0};
        if (poll(&p, 1, 10000) <= 0) break;  // the program stopped answering: an end too
        if (p.revents & POLLIN) {
            char buf[65536];
            const ssize_t n = read(link.from, buf, sizeof buf);
            if (n <= 0) break;  // the program ended
            received += static_cast<size_t>(n);
        }
        if (sent < total && (p.revents & POLLOUT)) {
            const size_t want = std::min(chunk.size(), total - sent);
            const ssize_t n = write(link.to, chunk.data(), want);
            if (n > 0) sent += static_cast<size_t>(n);
            if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        }
        if (sent == total && open) {
            sent_at = seconds_since(began);
            shutdown(link.to, SHUT_WR);  // the caller stops: half-closed
            open = false;
        }
    }
    int status = 0;
    rusage ru{};
    wait4(link.pid, &status, 0, &ru);
    const double ended = seconds_since(began);
    std::filesystem::remove_all(dir);
    std::printf(
        "flood of %zu MB during the probe: sent in %.2f s, then half-closed; the session "
        "ended after %.2f s (status %d, %zu bytes sent to the caller); CPU used: %.2f s\n",
        megabytes, sent_at, ended, WIFEXITED(status) ? WEXITSTATUS(status) : -1, received,
        cpu_seconds(ru));
    return 0;
}
