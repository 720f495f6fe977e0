// The probe over many fake boards on loopback, a third of them silent,
// spread over many 127.0.1.x addresses so that the one-call-per-host rule
// does not line them up. Prints the wall time beside the bound the limits
// and the jobs set, the peak memory and the CPU time of the prober (the
// farm runs in a process of its own). Figures only; nothing is asserted.
//
//   probe_bench [BOARDS] [--scale=S] [--jobs=N]     (1000 boards, scale 1, 32 jobs)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <queue>
#include <string>
#include <vector>

#include "fake_boards.h"
#include "net/probe_run.h"

namespace {

constexpr int kAddresses = 250;
int g_ready_fd = -1;

void send_ports(const std::vector<FakeBoard>& boards, int) {
    for (const FakeBoard& b : boards) {
        const int port = b.port;
        if (write(g_ready_fd, &port, sizeof port) != sizeof port) _exit(1);
    }
    close(g_ready_fd);
}

double seconds_of(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// The best FIFO schedule of `durations` on `jobs` at once: each board
// starts when the first job is free.
double schedule(const std::vector<double>& durations, int jobs) {
    std::priority_queue<double, std::vector<double>, std::greater<>> free_at;
    for (int i = 0; i < jobs; i++) free_at.push(0);
    double end = 0;
    for (const double d : durations) {
        const double start = free_at.top();
        free_at.pop();
        free_at.push(start + d);
        end = std::max(end, start + d);
    }
    return end;
}

}  // namespace

int main(int argc, char* argv[]) {
    int count = 1000;
    double scale = 1;
    int jobs = kNetLimits.jobs;
    for (int i = 1; i < argc; i++) {
        if (std::strncmp(argv[i], "--scale=", 8) == 0)
            scale = std::atof(argv[i] + 8);
        else if (std::strncmp(argv[i], "--jobs=", 7) == 0)
            jobs = std::atoi(argv[i] + 7);
        else
            count = std::atoi(argv[i]);
    }
    std::vector<FakeBoard> boards;
    for (int i = 0; i < count; i++) {
        FakeBoard b;
        b.behaviour = i % 3 == 2 ? FakeBehaviour::kSilent : FakeBehaviour::kAnswers;
        b.address = "127.0.1." + std::to_string(1 + i % kAddresses);
        boards.push_back(b);
    }
    int ready[2], stop[2];
    if (pipe(ready) != 0 || pipe(stop) != 0) return 1;
    const pid_t farm = fork();
    if (farm == 0) {
        close(ready[0]);
        close(stop[1]);
        g_ready_fd = ready[1];
        std::string problem;
        const int status = fake_farm_serve(boards, scale, stop[0], {}, problem, send_ports);
        if (status != 0) std::fprintf(stderr, "probe_bench: the farm: %s\n", problem.c_str());
        _exit(status);
    }
    close(ready[1]);
    close(stop[0]);
    for (FakeBoard& b : boards) {
        if (read(ready[0], &b.port, sizeof b.port) != sizeof b.port) {
            std::fprintf(stderr, "probe_bench: the farm did not start\n");
            return 1;
        }
    }

    std::vector<ProbeTarget> targets;
    for (const FakeBoard& b : boards)
        targets.push_back(ProbeTarget{b.address, b.port, BoardKind::kTelnet});
    ProbeRunOptions options;
    options.limits = net_limits_scaled(kNetLimits, scale);
    options.limits.jobs = jobs;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    ProbeRunStats stats;
    const std::vector<ProbeReport> reports = probe_run(targets, options, &stats);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    close(stop[1]);
    waitpid(farm, nullptr, 0);

    std::map<std::string, int> classes;
    for (const ProbeReport& r : reports) classes[probe_class_word(r.result)]++;
    // What each board needs at least: a silent one its whole time, one
    // that answers at once the quiet after its screen.
    std::vector<double> durations;
    for (const FakeBoard& b : boards)
        durations.push_back((b.behaviour == FakeBehaviour::kSilent ? options.limits.board_ms
                                                                   : options.limits.quiet_ms) /
                            1000.0);
    const double bound = schedule(durations, jobs);
    const double worst = ((count + jobs - 1) / jobs) * options.limits.board_ms / 1000.0;
    const double cpu = seconds_of(after.ru_utime) - seconds_of(before.ru_utime) +
                       seconds_of(after.ru_stime) - seconds_of(before.ru_stime);

    std::printf("boards %d (%d silent) on %d addresses, %d jobs, limits scaled by %.2f\n", count,
                count / 3, std::min(count, kAddresses), jobs, scale);
    for (const auto& [word, n] : classes) std::printf("  %-12s %d\n", word.c_str(), n);
    std::printf("wall time      %.2f s\n", wall);
    std::printf("bound          %.2f s (each board its least time, %d at once, in order): %.3fx\n",
                bound, jobs, wall / bound);
    std::printf("worst case     %.2f s (every board its whole %.1f s)\n", worst,
                options.limits.board_ms / 1000.0);
    std::printf("peak memory    %.1f MB (maxrss of the prober)\n", after.ru_maxrss / 1024.0);
    std::printf("CPU time       %.2f s (user %.2f, system %.2f)\n", cpu,
                seconds_of(after.ru_utime) - seconds_of(before.ru_utime),
                seconds_of(after.ru_stime) - seconds_of(before.ru_stime));
    std::printf("sockets open   %d at most\n", stats.most_open);
    return 0;
}
