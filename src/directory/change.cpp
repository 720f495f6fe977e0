#include "directory/change.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/data_file.h"
#include "base/strings.h"
#include "directory/dir_lock.h"
#include "directory/journal.h"

namespace {

// The boards init holds: 0 when it is not there, -1 when it does not read.
int boards_now(const std::string& init_path) {
    Directory now;
    const DirectoryLoad load = directory_read(init_path, now);
    struct stat st;
    if (load.status == LoadStatus::kMissing) return stat(init_path.c_str(), &st) != 0 ? 0 : -1;
    return static_cast<int>(now.records.size());
}

ChangeResult failed(std::string reason) {
    ChangeResult result;
    result.status = ChangeStatus::kFailed;
    result.reason = std::move(reason);
    return result;
}

// The delete record measured against init's count: "" when it fits (`r`
// then waits to be completed when count is one less), else the refusal.
std::string record_misfit(const DeleteRecord& r, int count) {
    if (count == r.count || count == r.count - 1) return "";
    return journal_delete_refusal("it counts " + std::to_string(r.count) +
                                  " boards before the delete, init holds " + std::to_string(count));
}

// Deletes board `change.index` of `fresh` (the `count` boards init holds)
// into `changed`: recorded, init saved, the advertisements renamed, the
// record removed. Returns "" or why init could not be saved (it is then
// as it was, and nothing was renamed).
std::string delete_board(const std::string& init_path, Directory& changed, int count,
                         const DirectoryChange& change, std::string& rename_problem) {
    const Folder folder(init_path);
    DeleteRecord r;
    r.index = change.index;
    r.count = count;
    r.has = journal_advertisements_present(folder.fd, count);
    if (r.has[static_cast<size_t>(r.index)])
        r.aside = journal_aside_name(folder.fd, advertisement_file(r.index));
    if (journal_delete_step) journal_delete_step("record");
    if (const int err = journal_delete_write(folder.fd, r))
        return std::string("delete record: ") + std::strerror(err);
    if (journal_delete_step) journal_delete_step("save");
    if (std::string why = directory_write(init_path, changed); !why.empty()) {
        journal_delete_clear(folder.fd);  // init is as it was: nothing to rename
        return why;
    }
    rename_problem = journal_delete_finish(folder.fd, r);
    const int keep = change.keep_deleted < 0 ? kKeepDeletedDefault : change.keep_deleted;
    if (!r.aside.empty()) journal_keep_deleted(folder.fd, init_path, keep, r.aside);
    return "";
}

}  // namespace

DirectoryStamp directory_stamp(const std::string& init_path) {
    DirectoryStamp s;
    struct stat st;
    if (stat(init_path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime_sec = st.st_mtim.tv_sec;
    s.mtime_nsec = st.st_mtim.tv_nsec;
    return s;
}

bool directory_changed_on_disk(const std::string& init_path, const DirectoryStamp& loaded) {
    return !(directory_stamp(init_path) == loaded);
}

bool directory_reload_if_changed(const std::string& init_path, Directory& dir,
                                 DirectoryStamp& stamp, const std::function<void()>& waiting,
                                 bool create) {
    if (!directory_changed_on_disk(init_path, stamp)) return false;
    // Under the shared lock no copy is half-way through a change.
    const DirLock lock = dir_lock(init_path, LockMode::kShared, waiting, create);
    const DirectoryStamp now = directory_stamp(init_path);
    Directory fresh;
    if (directory_read(init_path, fresh).status == LoadStatus::kMissing) return false;
    dir = std::move(fresh);
    stamp = now;
    return true;
}

std::string directory_recover(const std::string& init_path) {
    // What killed writes left half made is no one's: it goes first.
    journal_sweep(init_path);
    // An import cut short is put right first: it holds no delete's work.
    if (journal_import_present(init_path))
        if (std::string problem = journal_import_recover(init_path, boards_now(init_path));
            !problem.empty())
            return problem;
    const Folder folder(init_path);
    if (folder.fd < 0) return "";
    const DeleteRecordRead read = journal_delete_read(folder.fd);
    if (!read.present) return "";
    if (!read.problem.empty()) return journal_delete_refusal(read.problem);
    const DeleteRecord& r = read.record;
    Directory now;
    if (directory_read(init_path, now).status == LoadStatus::kMissing) return "";
    const int count = static_cast<int>(now.records.size());
    if (std::string misfit = record_misfit(r, count); !misfit.empty()) return misfit;
    if (count == r.count - 1) return journal_delete_finish(folder.fd, r);
    // Killed before init was replaced: nothing was deleted or renamed.
    journal_delete_clear(folder.fd);
    return "";
}

std::string directory_delete_problem(const std::string& init_path) {
    return advertisement_places(init_path, -1).problem;
}

AdvertisementPlaces advertisement_places(const std::string& init_path, int count) {
    AdvertisementPlaces places;
    const Folder folder(init_path);
    if (folder.fd < 0) return places;
    const DeleteRecordRead read = journal_delete_read(folder.fd);
    if (!read.present) return places;
    if (!read.problem.empty()) {
        places.problem = journal_delete_refusal(read.problem);
        return places;
    }
    const DeleteRecord& r = read.record;
    if (count < 0) {
        Directory now;
        if (directory_read(init_path, now).status == LoadStatus::kMissing) return places;
        count = static_cast<int>(now.records.size());
    }
    places.problem = record_misfit(r, count);
    // init never changed, or it cannot be said: each file is its board's.
    if (count == r.count || !places.problem.empty()) return places;
    places.pending = true;
    places.files = journal_delete_places(folder.fd, r);
    return places;
}

ChangeResult directory_change(const std::string& init_path, Directory& dir, DirectoryStamp& stamp,
                              const DirectoryChange& change, const std::function<void()>& waiting) {
    const DirLock lock = dir_lock(init_path, LockMode::kExclusive, waiting);
    if (!lock.held()) return failed(lock.problem);
    return directory_change_held(init_path, dir, stamp, change);
}

ChangeResult directory_change_held(const std::string& init_path, Directory& dir,
                                   DirectoryStamp& stamp, const DirectoryChange& change) {
    const SignalHold hold;
    // A copy that crashed in a delete left work for whoever comes next; a
    // record that cannot be trusted stops every change until it is seen to.
    // The whole story is --check's; the editor's notice has one line.
    if (journal_delete_refused(directory_recover(init_path)))
        return failed(std::string(kDeleteRecordName) + " is damaged (--check)");

    Directory fresh;
    const DirectoryStamp fresh_stamp = directory_stamp(init_path);
    const DirectoryLoad load = directory_read(init_path, fresh);
    if (load.status == LoadStatus::kMissing) return failed(load.problem);
    auto& records = fresh.records;
    const int count = static_cast<int>(records.size());
    // Whatever the outcome, the caller sees init as it is.
    auto as_on_disk = [&](ChangeResult result) {
        dir = std::move(fresh);
        stamp = fresh_stamp;
        return result;
    };
    if (change.kind != ChangeKind::kAdd) {
        const bool still_there = change.index >= 0 && change.index < count &&
                                 records[static_cast<size_t>(change.index)] == change.chosen;
        if (!still_there || (change.kind == ChangeKind::kDelete && count < 2)) {
            ChangeResult moved;
            moved.status = ChangeStatus::kChangedElsewhere;
            return as_on_disk(moved);
        }
    }

    Directory changed = fresh;
    ChangeResult result;
    std::string why;
    if (change.kind == ChangeKind::kAdd) {
        changed.records.push_back(change.record);
        why = directory_write(init_path, changed);
    } else if (change.kind == ChangeKind::kEdit) {
        changed.records[static_cast<size_t>(change.index)] = change.record;
        why = directory_write(init_path, changed);
    } else {
        changed.records.erase(changed.records.begin() + change.index);
        why = delete_board(init_path, changed, count, change, result.rename_problem);
    }
    if (!why.empty()) return as_on_disk(failed(why));
    dir = std::move(changed);
    stamp = directory_stamp(init_path);
    return result;
}

std::string directory_write_refusal(const std::string& init_path) {
    std::string target;
    if (data_file_resolve(init_path, target) != 0) target = init_path;
    const std::string folder = folder_of(target);
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return std::string("the folder is not writable (") + std::strerror(errno) + ")";
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
        return std::string("init is not writable (") + std::strerror(errno) + ")";
    return dir_lock_problem(init_path);
}
