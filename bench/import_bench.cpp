// Imports a syncterm.lst of the most boards init holds into a fresh
// folder and prints the time, the peak memory and the machine's load.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "directory/directory.h"
#include "tools/import.h"

int main() {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/dialboard-import-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const fs::path dir = pattern;
    fs::current_path(dir);
    std::string list;
    for (int i = 0; i < kMaxRecords; i++) {
        const std::string n = std::to_string(i);
        list += "[Board number " + n + "]\n\tConnectionType=Telnet\n\tAddress=bbs" + n +
                ".example.org\n\tPort=" + std::to_string(23 + i % 5000) +
                "\n\tComment=A board of doors, files and echomail\n\n";
    }
    const auto start = std::chrono::steady_clock::now();
    const ImportResult r =
        import_boards({"bench.lst", std::move(list), pattern, ImportFormat::kAuto});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("import of %d boards: %.2f s, max RSS %.1f MB, load average %.2f %.2f %.2f%s\n",
                r.added, seconds, use.ru_maxrss / 1024.0, load[0], load[1], load[2],
                r.errors.empty() ? "" : " (errors)");
    fs::current_path("/");
    fs::remove_all(dir);
    return r.errors.empty() ? 0 : 1;
}
