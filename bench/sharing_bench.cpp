// Prints what sharing a folder costs: deleting the first of 32767 boards,
// with its 32766 advertisement renames and the delete record, and the time
// a viewer's check for a changed init adds to a list draw. Medians of
// several runs; nothing is asserted.
//
//   sharing_bench [FOLDER]   (a scratch folder under /tmp by default)
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "browse/list_screen.h"
#include "console/console.h"
#include "directory/change.h"
#include "directory/directory_state.h"
#include "directory/store.h"
#include "test_console.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// CPU time (user and system) used so far: on a busy machine the wall time
// also counts the waits for a core, this does not.
double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return secs(u.ru_utime) + secs(u.ru_stime);
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A full directory with an advertisement for every board.
void fill(const std::string& folder) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Directory d;
    d.records.resize(kMaxRecords);
    for (int i = 0; i < kMaxRecords; i++) {
        record_set_name(d.records[static_cast<size_t>(i)], "Board " + std::to_string(i));
        const std::string ad = folder + "/" + advertisement_file(i);
        const int fd = open(ad.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) close(fd);
    }
    directory_write(folder + "/init", d);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "/tmp/dialboard-sharing-bench";
    const std::string init = folder + "/init";

    std::vector<double> deletes, cpu;
    for (int run = 0; run < 5; run++) {
        fill(folder);
        sync();
        Directory d;
        directory_read(init, d);
        DirectoryStamp stamp = directory_stamp(init);
        const DirectoryChange first{ChangeKind::kDelete, 0, d.records[0], {}};
        const Clock::time_point start = Clock::now();
        const double cpu_start = cpu_seconds();
        const ChangeResult r = directory_change(init, d, stamp, first, nullptr);
        deletes.push_back(seconds_since(start));
        cpu.push_back(cpu_seconds() - cpu_start);
        if (r.status != ChangeStatus::kDone || !r.rename_problem.empty()) {
            std::printf("delete failed: %s%s\n", r.reason.c_str(), r.rename_problem.c_str());
            return 1;
        }
    }
    std::printf(
        "delete of the first of %d boards (%d renames): median %.3f s (%.3f s of CPU) of %zu "
        "runs\n",
        kMaxRecords, kMaxRecords - 1, median(deletes), median(cpu), deletes.size());

    // A list draw, headless, with and without the check before it.
    test_console_start();
    g_directory = DirectoryState{};
    store_reset();  // nothing read through the store: the list has nothing to follow
    store_use_folder(folder);
    directory_read(init, g_directory.directory);
    std::vector<double> draws, checks;
    for (int run = 0; run < 2000; run++) {
        int page = 0;
        push_keys({27});
        Clock::time_point start = Clock::now();
        list_screen(page);
        draws.push_back(seconds_since(start) * 1e6);
        start = Clock::now();
        const bool changed = directory_changed_on_disk(init, directory_stamp(init));
        checks.push_back(seconds_since(start) * 1e6 / 2);  // two stats there; a view makes one
        if (changed) return 1;
    }
    std::printf("list draw: median %.1f us; the stat check adds %.2f us (%.1f%%)\n", median(draws),
                median(checks), 100 * median(checks) / median(draws));
    std::filesystem::remove_all(folder);
    return 0;
}
