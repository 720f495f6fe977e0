#include "directory/store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/data_file.h"
#include "directory/advertisement.h"
#include "directory/advertisement_write.h"
#include "directory/change.h"
#include "directory/dir_lock.h"
#include "directory/directory_state.h"
#include "directory/journal.h"

namespace {

// The probe's findings for the boards of g_directory, and the versions of
// the files they were read from.
struct StatusCache {
    bool valid = false;
    DirectoryStamp init;    ///< init's, as g_directory was read from it
    size_t count = 0;       ///< the boards g_directory held
    DirectoryStamp status;  ///< the status file's
    DirectoryStamp folder;  ///< the folder's: its names change when a file is made or renamed
    BoardStatus file;       ///< the status file as read
    std::vector<std::string> keys;  ///< each board's key in it, "" for none
    std::vector<BoardMark> marks;   ///< by record; empty without a status file
};

// Where the directory lies and which version of init g_directory holds.
struct StoreState {
    std::string folder = ".";
    bool read_only = false;
    DirectoryStamp loaded;  ///< which version of init the directory was read from
    StatusCache status;
};

StoreState g_store;

std::string init_path() {
    return store_path(kInitName);
}

// Reloads the directory when another copy changed init, under a lock the
// caller holds already: a second lock of ours would wait on the first.
// Returns true when it reloaded.
bool reload_held() {
    if (!g_store.loaded.exists) return false;
    const std::string init = init_path();
    if (!directory_changed_on_disk(init, g_store.loaded)) return false;
    const DirectoryStamp now = directory_stamp(init);
    Directory fresh;
    if (directory_read(init, fresh).status == LoadStatus::kMissing) return false;
    g_directory.directory = std::move(fresh);
    g_store.loaded = now;
    return true;
}

// Board `record`'s advertisement file now, under a lock the caller holds:
// a delete a killed copy left may not have renamed the files yet, and the
// board's own advertisement may still carry its old number.
std::string place_now(int record) {
    return advertisement_places(init_path(), directory_count()).file(record);
}

// The record of the board `chosen` in the directory as reloaded: the same
// 47 bytes, nearest to where it stood. -1 when it is gone.
int board_now(const BbsRecord& chosen, int was) {
    const auto& records = g_directory.directory.records;
    int found = -1;
    for (int i = 0; i < static_cast<int>(records.size()); i++)
        if (records[static_cast<size_t>(i)] == chosen &&
            (found < 0 || std::abs(i - was) < std::abs(found - was)))
            found = i;
    return found;
}

// Readings without a lock file before one is taken anyway: each new one
// means a change began while we read, so this many is a folder changed
// without pause, or a lock file that comes and goes.
constexpr int kUnlockedReadings = 3;

bool lock_file_there() {
    struct stat st;
    return lstat(store_path(kLockName).c_str(), &st) == 0;
}

void read_all(DirectorySnapshot& snap) {
    const std::string init = init_path();
    snap.directory = Directory{};
    snap.places = AdvertisementPlaces{};
    snap.load = directory_read(init, snap.directory);
    snap.import_pending = journal_import_present(init);
    if (snap.load.status != LoadStatus::kMissing)
        snap.places = advertisement_places(init, static_cast<int>(snap.directory.records.size()));
}

}  // namespace

// ---- where the directory lies ---------------------------------------------

std::string store_use_folder(const std::string& folder) {
    const std::string given = folder.empty() ? "." : folder;
    struct stat st;
    errno = 0;
    if (stat(given.c_str(), &st) != 0) return std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
    if (access(given.c_str(), X_OK) != 0) return std::strerror(errno);
    g_store.folder = given;
    return "";
}

const std::string& store_folder() {
    return g_store.folder;
}

std::string store_path(std::string_view name) {
    const std::string& folder = g_store.folder;
    if (folder.empty() || folder == ".") return std::string(name);
    return folder + (folder.back() == '/' ? "" : "/") + std::string(name);
}

void store_reset() {
    g_store = StoreState{};
    store_on_wait(nullptr, nullptr);
}

void store_on_wait(void (*notice)(), void (*watch)(int timeout_ms)) {
    dir_lock_notice_hook = notice;
    dir_lock_wait_hook = watch;
}

// ---- a session's directory --------------------------------------------------

void store_set_read_only(bool read_only) {
    g_store.read_only = read_only;
}

bool store_read_only() {
    return g_store.read_only;
}

StoreOpen store_open() {
    const bool read_only = g_store.read_only;
    const std::string init = init_path();
    StoreOpen out;
    DirectoryLoad load;
    {
        // A copy killed half-way through a delete, or through a save, left
        // work or waste behind; whoever starts next under the lock sees to
        // it. A folder we cannot lock we cannot repair either, and a copy
        // that only reads changes nothing.
        const bool writer = !read_only;
        const DirLock lock =
            dir_lock(init, writer ? LockMode::kExclusive : LockMode::kShared, nullptr, writer);
        std::string problem =
            lock.held() && writer ? directory_recover(init) : directory_delete_problem(init);
        // A delete record that cannot be trusted: which advertisement is
        // whose is not known, so nothing is shown until it is seen to.
        if (journal_delete_refused(problem)) {
            out.status = StoreOpen::kRefused;
            out.problem = std::move(problem);
            return out;
        }
        out.trouble = std::move(problem);
        g_store.loaded = directory_stamp(init);
        load = directory_read(init, g_directory.directory);
    }
    if (load.status == LoadStatus::kMissing) out.status = StoreOpen::kMissing;
    if (load.status == LoadStatus::kDamaged) out.status = StoreOpen::kDamaged;
    if (load.status != LoadStatus::kOk) out.problem = load.problem;
    return out;
}

std::string store_backup_name() {
    return directory_backup_name(init_path());
}

bool store_refresh() {
    // A directory not read from a file has nothing to follow.
    if (!g_store.loaded.exists) return false;
    return directory_reload_if_changed(init_path(), g_directory.directory, g_store.loaded, nullptr,
                                       !g_store.read_only);
}

std::string store_write_refusal() {
    return directory_write_refusal(init_path());
}

ChangeResult store_change(const DirectoryChange& change) {
    return directory_change(init_path(), g_directory.directory, g_store.loaded, change, nullptr);
}

std::string store_save() {
    const std::string init = init_path();
    const DirLock lock = dir_lock(init, LockMode::kExclusive);
    std::string why = directory_write(init, g_directory.directory);
    if (why.empty()) g_store.loaded = directory_stamp(init);
    return why;
}

StoreAdvertisement store_advertisement(int record, const BbsRecord& chosen) {
    StoreAdvertisement ad;
    const std::string init = init_path();
    const DirLock lock = dir_lock(init, LockMode::kShared, nullptr, !g_store.read_only);
    ad.record = reload_held() ? board_now(chosen, record) : record;
    if (ad.record < 0) {
        ad.kind = StoreAdvertisement::kGone;
        return ad;
    }
    ad.name = place_now(ad.record);
    if (ad.name.empty()) return ad;
    ad.file.reset(data_file_fopen(store_path(ad.name).c_str()));
    // A board just added has no advertisement yet: a normal state, not a
    // damaged copy of the program. Anything else that does not open is.
    ad.kind = ad.file || errno != ENOENT ? StoreAdvertisement::kShown : StoreAdvertisement::kNone;
    return ad;
}

StoreContact store_contact(int record, const BbsRecord& chosen) {
    StoreContact c;
    const DirLock lock = dir_lock(init_path(), LockMode::kShared, nullptr, !g_store.read_only);
    c.record = reload_held() ? board_now(chosen, record) : record;
    if (c.record < 0) return c;
    const std::string name = place_now(c.record);
    if (!name.empty()) c.contact = advertisement_info_of(store_path(name)).contact;
    return c;
}

AdvertisementWrite store_write_advertisement(int record, const BbsRecord& chosen,
                                             std::string_view bytes) {
    AdvertisementWrite w;
    const std::string init = init_path();
    // Under the lock no delete renames the files while the board's is made.
    const DirLock lock = dir_lock(init, LockMode::kExclusive);
    reload_held();
    const auto& records = g_directory.directory.records;
    w.record = record;
    if (record < 0 || record >= directory_count() ||
        !(records[static_cast<size_t>(record)] == chosen)) {
        w.status = AdvertisementWrite::kChangedElsewhere;
        return w;
    }
    w.name = place_now(record);
    const int err = w.name.empty() ? ENOENT : advertisement_write_new(store_path(w.name), bytes);
    if (err == 0) g_store.status.valid = false;  // the board has an address now
    if (err == EEXIST) w.status = AdvertisementWrite::kExists;
    if (err != 0 && err != EEXIST) {
        w.status = AdvertisementWrite::kFailed;
        w.error = err;
    }
    return w;
}

// ---- the directory read whole ----------------------------------------------

std::string AdvertisementPlaces::file(int record) const {
    if (pending && record >= 0 && record < static_cast<int>(files.size()))
        return files[static_cast<size_t>(record)];
    return advertisement_file(record);
}

void store_read(const std::function<void(const DirectorySnapshot&)>& use) {
    DirectorySnapshot snap;
    const std::string init = init_path();
    const std::function<void()> note_wait = [&] {
        snap.waited = true;
        if (dir_lock_notice_hook) dir_lock_notice_hook();
    };
    for (int reading = 1;; reading++) {
        const DirLock lock = dir_lock(init, LockMode::kShared, note_wait, false);
        const bool no_lock_file = !lock.held() && !lock_file_there();
        read_all(snap);
        // Every change takes the lock first, making its file: while there
        // is still none, nothing changed under the reading. Held; or a lock
        // file that is not one (a FIFO, a folder), read past as before there
        // were locks.
        const bool changing = lock_file_there() || snap.import_pending || snap.places.pending ||
                              !snap.places.problem.empty();
        if (!no_lock_file || !changing || reading == kUnlockedReadings) {
            use(snap);
            return;
        }
    }
}

std::vector<std::string> store_deleted_copies() {
    return journal_deleted_copies(init_path());
}

// ---- the probe's findings ---------------------------------------------------

BoardStatusRead store_read_status(BoardStatus& status, std::string& problem) {
    return board_status_load(store_path(kBoardStatusName), status, problem);
}

namespace {

// The first name of path.bad, path.bad.1, ... that is free.
std::string bad_name(const std::string& path) {
    std::string name = path + ".bad";
    struct stat st;
    for (int n = 1; lstat(name.c_str(), &st) == 0; n++) name = path + ".bad." + std::to_string(n);
    return name;
}

}  // namespace

StatusUpdate store_update_status(const std::function<void(BoardStatus&)>& update) {
    StatusUpdate u;
    const std::string init = init_path();
    const std::string path = store_path(kBoardStatusName);
    const DirLock lock = dir_lock(init, LockMode::kExclusive);
    if (!lock.held()) {
        u.error = "cannot lock the directory: " + lock.problem;
        return u;
    }
    std::string problem;
    switch (board_status_load(path, u.before, problem)) {
        case BoardStatusRead::kOk:
        case BoardStatusRead::kMissing: break;
        case BoardStatusRead::kNotAFile:
            u.error = std::string(kBoardStatusName) + ": " + problem + "; it is left as it is";
            return u;
        case BoardStatusRead::kDamaged: {
            const std::string aside = bad_name(path);
            if (rename(path.c_str(), aside.c_str()) != 0) {
                u.error = std::string(kBoardStatusName) + ": " + problem +
                          ", and it cannot be set aside: " + std::strerror(errno);
                return u;
            }
            u.note = std::string(kBoardStatusName) + ": " + problem + "; kept as " +
                     aside.substr(aside.rfind('/') + 1) + ", and the lines before it carried on";
            break;
        }
    }
    u.after = u.before;
    update(u.after);
    std::string temp;
    const int fd = journal_temp_make(path, temp);
    int err = fd < 0 ? errno : 0;
    if (fd >= 0) close(fd);
    const Folder folder(init);
    if (err == 0 && folder.fd < 0) err = errno;
    if (err == 0) {
        const std::string name = temp.substr(temp.rfind('/') + 1);
        err = data_file_replace_at(folder.fd, name.c_str(), kBoardStatusName,
                                   board_status_format(u.after));
    }
    if (err != 0) {
        if (!temp.empty()) unlink(temp.c_str());
        u.error = std::string("cannot write ") + kBoardStatusName + ": " + std::strerror(err);
    }
    return u;
}

// ---- the probe's findings on the screens -----------------------------------

namespace {

// Reads the status file and each board's address again when init, the
// status file or the folder's names changed since they were read. Without
// a status file nothing is read: one stat(2).
void status_cache_refresh() {
    StatusCache& c = g_store.status;
    const std::string path = store_path(kBoardStatusName);
    if (!directory_stamp(path).exists) {
        c = StatusCache{};
        return;
    }
    const std::string init = init_path();
    const auto current = [&] {
        return c.valid && c.init == directory_stamp(init) &&
               c.count == g_directory.directory.records.size() &&
               c.status == directory_stamp(path) && c.folder == directory_stamp(g_store.folder);
    };
    if (current()) return;
    // Under the lock no delete renames the advertisements while they are read.
    const DirLock lock = dir_lock(init, LockMode::kShared, nullptr, !g_store.read_only);
    reload_held();
    StatusCache fresh;
    // The stamps before the reading: a file replaced meanwhile is read again next time.
    fresh.folder = directory_stamp(g_store.folder);
    fresh.status = directory_stamp(path);
    fresh.init = directory_stamp(init);
    fresh.count = g_directory.directory.records.size();
    // The file system's clock ticks in milliseconds: a folder changed this
    // second may change again with the same time, unseen. Until it has been
    // still for a second, it is read again each time.
    fresh.valid = fresh.folder.mtime_sec < static_cast<int64_t>(std::time(nullptr)) - 1;
    std::string problem;
    const BoardStatusRead read = board_status_load(path, fresh.file, problem);
    // A damaged file still gives its whole lines; a FIFO or a folder, none.
    if (read == BoardStatusRead::kOk || read == BoardStatusRead::kDamaged) {
        const int count = static_cast<int>(fresh.count);
        const AdvertisementPlaces places = advertisement_places(init, count);
        fresh.keys.resize(fresh.count);
        fresh.marks.resize(fresh.count, BoardMark::kNeverTried);
        for (int i = 0; i < count; i++) {
            const std::string file = places.file(i);
            if (file.empty()) continue;
            const auto at = static_cast<size_t>(i);
            fresh.keys[at] =
                board_status_address(advertisement_info_of(store_path(file)).contact).key;
            const auto entry = fresh.file.entries.find(fresh.keys[at]);
            if (entry != fresh.file.entries.end())
                fresh.marks[at] = board_status_mark(&entry->second);
        }
    }
    c = std::move(fresh);
}

}  // namespace

const std::vector<BoardMark>& store_board_marks() {
    status_cache_refresh();
    return g_store.status.marks;
}

std::optional<BoardStatusEntry> store_board_status(int record) {
    status_cache_refresh();
    const StatusCache& c = g_store.status;
    if (record < 0 || static_cast<size_t>(record) >= c.keys.size()) return std::nullopt;
    const auto entry = c.file.entries.find(c.keys[static_cast<size_t>(record)]);
    if (entry == c.file.entries.end()) return std::nullopt;
    return entry->second;
}
