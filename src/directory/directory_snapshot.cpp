#include "directory/directory_snapshot.h"

#include <sys/stat.h>

#include "directory/import_record.h"

namespace {

// Readings without a lock file before one is taken anyway: each new one
// means a change began while we read, so this many is a folder changed
// without pause, or a lock file that comes and goes.
constexpr int kUnlockedReadings = 3;

bool lock_file_there(const std::string& init_path) {
    struct stat st;
    return lstat(lock_path_for(init_path).c_str(), &st) == 0;
}

void read_all(const std::string& init_path, DirectorySnapshot& snap) {
    snap.directory = Directory{};
    snap.places = AdvertisementPlaces{};
    snap.load = directory_read(init_path, snap.directory);
    snap.import_pending = import_record_present(init_path);
    if (snap.load.status != LoadStatus::kMissing)
        snap.places =
            advertisement_places(init_path, static_cast<int>(snap.directory.records.size()));
}

}  // namespace

DirectorySnapshot directory_snapshot(const std::string& init_path,
                                     const std::function<void()>& waiting) {
    DirectorySnapshot snap;
    const std::function<void()> note_wait = [&] {
        snap.waited = true;
        if (waiting) waiting();
    };
    for (int reading = 1;; reading++) {
        snap.lock = dir_lock(init_path, LockMode::kShared, note_wait, false);
        const bool no_lock_file = !snap.lock.held() && !lock_file_there(init_path);
        read_all(init_path, snap);
        // Held; or a lock file that is not one (a FIFO, a folder), read
        // past as before there were locks.
        if (!no_lock_file) return snap;
        // Every change takes the lock first, making its file: while there
        // is still none, nothing changed under the reading.
        const bool changing = lock_file_there(init_path) || snap.import_pending ||
                              snap.places.pending || !snap.places.problem.empty();
        if (!changing || reading == kUnlockedReadings) return snap;
    }
}
