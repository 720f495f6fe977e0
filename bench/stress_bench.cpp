// Several copies changing one directory at once and killed at random, as
// the nodes of a BBS are when callers hang up or the machine stops: each
// node imports boards (each with its generated advertisement, whose SAUCE
// title is the board's name), imports them again with other contact data,
// deletes boards and views the list, while the parent kills a node with
// SIGKILL now and then and starts another in its place. Every view, and the
// folder at the end once a last start has completed what a kill cut short,
// must show each board its own advertisement. Prints the counts; exits 1
// when a board was shown another board's advertisement, or lost its own.
//
//   stress_bench [SECONDS [NODES [FOLDER]]]   (60 s, 8 nodes, a scratch folder)
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "directory/advertisement.h"
#include "directory/change.h"
#include "directory/dir_lock.h"
#include "directory/directory.h"
#include "tools/import.h"

namespace {

using Clock = std::chrono::steady_clock;

// Counts the nodes add to, in memory shared with the parent so that a
// killed node's work is counted too.
struct Counts {
    std::atomic<long> imports, updates, deletes, views, boards_viewed, missing, wrong, failed;
    std::atomic<int> doing[64];  ///< per node: 1 inside an import, 2 a delete, 3 an update
};

std::string init_path() {
    return "init";
}

// A node's start: what a killed copy left half done is completed first.
void start_node() {
    const DirLock lock = dir_lock(init_path(), LockMode::kExclusive);
    directory_recover(init_path());
}

// The boards as a node's list shows them: every board with an
// advertisement must have its own. Returns the number of wrong ones.
long check_view(Counts& counts, bool count_missing) {
    const DirLock lock = dir_lock(init_path(), LockMode::kShared);
    Directory dir;
    if (directory_read(init_path(), dir).status != LoadStatus::kOk) return 0;
    const int n = static_cast<int>(dir.records.size());
    const AdvertisementPlaces places = advertisement_places(init_path(), n);
    long wrong = 0;
    for (int i = 0; i < n; i++) {
        const std::string file = places.file(i);
        const AdvertisementInfo info =
            file.empty() ? AdvertisementInfo{} : advertisement_info_of(file);
        const std::string name = record_name(dir.records[static_cast<size_t>(i)]);
        if (file.empty() || !info.has_sauce) {
            if (count_missing) counts.missing++;
            if (!count_missing) continue;
            std::printf("board %d (%s) has no advertisement\n", i, name.c_str());
            wrong++;
        } else if (info.sauce.title != name) {
            std::printf("board %d (%s) shows %s's advertisement (%s)\n", i, name.c_str(),
                        info.sauce.title.c_str(), file.c_str());
            wrong++;
        }
    }
    counts.boards_viewed += n;
    return wrong;
}

[[noreturn]] void run_node(int node, Counts& counts) {
    std::mt19937 random(static_cast<unsigned>(getpid()) * 2654435761u);
    // The library's notices ("waiting for another node") are not figures.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    start_node();
    for (int seq = 0;; seq++) {
        const unsigned roll = random() % 100;
        if (roll < 50) {
            // A new board, or most often one already there again with
            // another port, as next month's guide gives it.
            std::string name = "N" + std::to_string(node) + "-" + std::to_string(getpid()) + "-" +
                               std::to_string(seq);
            Directory dir;
            const bool again = roll >= 35 &&
                               directory_read(init_path(), dir).status == LoadStatus::kOk &&
                               !dir.records.empty();
            if (again) name = record_name(dir.records[random() % dir.records.size()]);
            ImportSource source;
            source.name = "node" + std::to_string(node) + ".csv";
            source.text = "name,address\n" + name +
                          ",bbs.example.org:" + std::to_string(1024 + random() % 60000) + "\n";
            source.folder = ".";
            source.format = ImportFormat::kCsv;
            counts.doing[node] = again ? 3 : 1;
            const ImportResult got = import_boards(std::move(source));
            counts.doing[node] = 0;
            if (!got.errors.empty()) counts.failed++;
            (again ? counts.updates : counts.imports)++;
        } else if (roll < 75) {
            Directory dir;
            DirectoryStamp stamp = directory_stamp(init_path());
            if (directory_read(init_path(), dir).status != LoadStatus::kOk || dir.records.empty())
                continue;
            DirectoryChange change;
            change.kind = ChangeKind::kDelete;
            change.index = static_cast<int>(random() % dir.records.size());
            change.chosen = dir.records[static_cast<size_t>(change.index)];
            counts.doing[node] = 2;
            const ChangeResult got = directory_change(init_path(), dir, stamp, change, nullptr);
            counts.doing[node] = 0;
            if (got.status == ChangeStatus::kFailed || !got.rename_problem.empty()) counts.failed++;
            counts.deletes++;
        } else {
            counts.wrong += check_view(counts, false);
            counts.views++;
        }
    }
}

pid_t start(int node, Counts& counts) {
    const pid_t pid = fork();
    if (pid == 0) run_node(node, counts);
    return pid;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
    const int nodes = std::clamp(argc > 2 ? std::atoi(argv[2]) : 8, 1, 64);
    const std::string folder =
        argc > 3 ? argv[3] : std::filesystem::temp_directory_path() / "dialboard-stress";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    if (chdir(folder.c_str()) != 0) return 2;

    auto* counts = static_cast<Counts*>(
        mmap(nullptr, sizeof(Counts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (counts == MAP_FAILED) return 2;
    new (counts) Counts{};

    std::vector<pid_t> pids;
    for (int i = 0; i < nodes; i++) pids.push_back(start(i, *counts));
    std::mt19937 random(12345);
    long kills = 0, in_import = 0, in_delete = 0, in_update = 0;
    const auto began = Clock::now();
    while (std::chrono::duration<double>(Clock::now() - began).count() < seconds) {
        // A kill every 20-120 ms: often enough to land inside deletes and
        // imports, which take a few milliseconds each.
        usleep(20000 + random() % 100000);
        const size_t victim = random() % pids.size();
        kill(pids[victim], SIGKILL);
        waitpid(pids[victim], nullptr, 0);
        kills++;
        const int doing = counts->doing[victim].exchange(0);
        in_import += doing == 1;
        in_delete += doing == 2;
        in_update += doing == 3;
        pids[victim] = start(static_cast<int>(victim), *counts);
    }
    for (const pid_t pid : pids) kill(pid, SIGKILL);
    for (const pid_t pid : pids) waitpid(pid, nullptr, 0);

    // One last start completes whatever the kills cut short; then every
    // board must have its own advertisement and no file be left over.
    start_node();
    Directory dir;
    directory_read(init_path(), dir);
    const long wrong_at_end = check_view(*counts, true);
    long extra = 0;
    for (int i = static_cast<int>(dir.records.size()); i < kMaxRecords; i++) {
        if (access(advertisement_file(i).c_str(), F_OK) != 0) break;
        extra++;
    }

    std::printf(
        "%d nodes for %.0f s: %ld imports of a new board, %ld of a board again, %ld deletes, "
        "%ld views (%ld boards checked), %ld SIGKILLs (%ld inside an import, %ld inside an "
        "update, %ld inside a delete), %ld operations refused\n",
        nodes, seconds, counts->imports.load(), counts->updates.load(), counts->deletes.load(),
        counts->views.load(), counts->boards_viewed.load(), kills, in_import, in_update, in_delete,
        counts->failed.load());
    std::printf(
        "boards at the end: %zu; shown another's advertisement: %ld during, %ld at the "
        "end; without their own at the end: %ld; advertisements past the last board: "
        "%ld\n",
        dir.records.size(), counts->wrong.load(), wrong_at_end, counts->missing.load(), extra);
    return counts->wrong == 0 && wrong_at_end == 0 && extra == 0 ? 0 : 1;
}
