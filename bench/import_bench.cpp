// Imports a syncterm.lst of the most boards init holds into a fresh
// folder, then the same list again onto them (every board unchanged), and
// prints for each the time, the peak memory and the machine's load. The
// second import runs in a process of its own, so that its peak is its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "directory/directory.h"
#include "tools/import.h"

namespace {

std::string board_list() {
    std::string list;
    for (int i = 0; i < kMaxRecords; i++) {
        const std::string n = std::to_string(i);
        list += "[Board number " + n + "]\n\tConnectionType=Telnet\n\tAddress=bbs" + n +
                ".example.org\n\tPort=" + std::to_string(23 + i % 5000) +
                "\n\tComment=A board of doors, files and echomail\n\n";
    }
    return list;
}

// Imports the list into the current folder and says how it went.
bool timed_import(const char* what, const std::string& folder) {
    const auto start = std::chrono::steady_clock::now();
    const ImportResult r = import_boards({"bench.lst", board_list(), folder, ImportFormat::kAuto});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf(
        "%s: %d added, %d updated, %d unchanged: %.2f s, max RSS %.1f MB, "
        "load average %.2f %.2f %.2f%s\n",
        what, r.added, r.updated, r.unchanged, seconds, use.ru_maxrss / 1024.0, load[0], load[1],
        load[2], r.errors.empty() ? "" : " (errors)");
    std::fflush(stdout);
    return r.errors.empty();
}

}  // namespace

int main(int argc, char* argv[]) {
    namespace fs = std::filesystem;
    if (argc == 3 && std::strcmp(argv[1], "again") == 0) {
        fs::current_path(argv[2]);
        return timed_import("the same list again", argv[2]) ? 0 : 1;
    }
    char pattern[] = "/tmp/dialboard-import-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const fs::path dir = pattern;
    fs::current_path(dir);
    bool ok = timed_import("import of the list", pattern);
    if (ok) {
        const pid_t child = fork();
        if (child == 0) {
            execl("/proc/self/exe", argv[0], "again", pattern, static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        ok = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
             WEXITSTATUS(status) == 0;
    }
    fs::current_path("/");
    fs::remove_all(dir);
    return ok ? 0 : 1;
}
