#include "directory/store_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/data_file.h"
#include "directory/advertisement.h"
#include "directory/advertisement_write.h"
#include "directory/change.h"
#include "directory/dir_lock.h"
#include "directory/journal.h"

namespace {

// An advertisement to copy, read as the plan saw it: a regular file, not
// through a link, no larger than an advertisement's reader takes.
std::string read_advertisement(const std::string& path, std::vector<uint8_t>& bytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return path + ": " + std::strerror(errno);
    struct stat st {};
    std::string why;
    bool more = false;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        why = "not a regular file";
    else if (const int err = data_file_read(fd, kTextFileCap, bytes, more))
        why = std::strerror(err);
    else if (more)
        why = "larger than " + std::to_string(kTextFileCap >> 20) + " MiB";
    close(fd);
    return why.empty() ? "" : path + ": " + why;
}

// Writes the decision's advertisements and then init with its boards
// updated and appended into `dir`. Returns "" or why not, nothing then
// left of it.
std::string commit(const ImportDecision& plan, Directory& dir, const std::string& init_path,
                   ImportOutcome& out) {
    const int first = static_cast<int>(plan.first);
    const int count = static_cast<int>(plan.boards.size());
    bool init_changes = count > 0;
    for (const PlannedUpdate& u : plan.updates) init_changes = init_changes || u.record_changed;
    // From the record on, a kill would leave the directory half changed:
    // the usual ones wait until the end, and SIGKILL is taken back at the
    // next start through the record.
    const SignalHold hold;
    if (count > 0)
        if (const int err = journal_import_write(init_path, first, count))
            return std::string("cannot record the import: ") + std::strerror(err);
    int written = 0;
    std::vector<std::string> temps;  // the updated boards' advertisements, not yet in place
    auto fail = [&](const std::string& why) {
        for (const std::string& t : temps) unlink(t.c_str());
        for (int i = first; i < first + written; i++)
            unlink(store_path(advertisement_file(i)).c_str());
        if (count > 0) journal_import_remove(init_path);
        out.made = out.copied = out.rewritten = 0;
        return why;
    };
    // One advertisement in memory at a time. Not synced one by one: the
    // folder's file system is synced once before init names the boards,
    // and the import record takes back a file a crash cut short.
    std::vector<uint8_t> bytes;
    for (const PlannedBoard& p : plan.boards) {
        const std::string file = advertisement_file(first + written);
        std::string why;
        if (!p.copy_from.empty()) {
            why = read_advertisement(p.copy_from, bytes);
        } else {
            const std::string made = advertisement_make(record_name(p.record), p.fields);
            bytes.assign(made.begin(), made.end());
        }
        if (why.empty()) {
            const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            if (const int err = advertisement_write_new(store_path(file), view, false))
                why = file + ": " + std::strerror(err);
        }
        if (!why.empty()) return fail("cannot write " + why);
        written++;
        (p.copy_from.empty() ? out.made : out.copied)++;
    }
    // The boards updated: their new advertisements are all written whole
    // before any takes an old one's place.
    for (const PlannedUpdate& u : plan.updates) {
        if (!u.write_ad) continue;
        const std::string file = advertisement_file(static_cast<int>(u.index));
        std::string temp;
        const std::string made = advertisement_make(record_name(u.record), u.fields);
        if (const int err = advertisement_write_temp(store_path(file), made, false, temp))
            return fail("cannot write " + file + ": " + std::strerror(err));
        temps.push_back(temp);
    }
    if (written + temps.size() > 0)
        if (const int err = journal_sync_files(init_path))
            return fail(std::string("cannot sync the advertisements: ") + std::strerror(err));
    if (init_changes) {
        Directory changed = dir;
        for (const PlannedUpdate& u : plan.updates) changed.records[u.index] = u.record;
        for (const PlannedBoard& p : plan.boards) changed.records.push_back(p.record);
        if (const std::string why = directory_write(init_path, changed); !why.empty())
            return fail("cannot save init: " + why);
        dir = std::move(changed);
    }
    // The import has happened; each rename puts one whole advertisement in
    // place, and a kill between them leaves the others as they were, to be
    // made by the next import (the next start removes the files left aside).
    size_t next = 0;
    for (const PlannedUpdate& u : plan.updates) {
        if (!u.write_ad) continue;
        const std::string file = advertisement_file(static_cast<int>(u.index));
        const int err = advertisement_put(temps[next++], store_path(file), u.replace);
        // A board that got an advertisement meanwhile keeps it.
        if (err == 0)
            out.rewritten++;
        else if (err != EEXIST)
            out.problems.push_back("cannot put " + file + " in place: " + std::strerror(err));
    }
    if (next > 0) {
        const Folder folder(init_path);
        if (folder.fd >= 0) journal_sync_folder(folder.fd);
    }
    if (count > 0) journal_import_remove(init_path);
    return "";
}

// Deletes the boards `gone` (numbers in `dir`, none of them added or moved
// by the import) through the editor's delete, under the import's lock:
// each advertisement goes aside and the later ones move down a number.
// From the last, so that the numbers of the others still hold.
void prune(const ImportDecision& plan, Directory& dir, const std::string& init_path,
           ImportOutcome& out) {
    DirectoryStamp stamp = directory_stamp(init_path);
    for (auto it = plan.prune.rbegin(); it != plan.prune.rend(); ++it) {
        DirectoryChange change;
        change.kind = ChangeKind::kDelete;
        change.index = static_cast<int>(*it);
        change.chosen = dir.records[*it];
        change.keep_deleted = plan.keep_deleted;
        PrunedBoard p{dir.records[*it], directory_change_held(init_path, dir, stamp, change)};
        out.changed = out.changed || p.result.status == ChangeStatus::kDone;
        out.pruned.push_back(std::move(p));
    }
}

}  // namespace

ImportOutcome store_import(bool dry_run,
                           const std::function<ImportDecision(const Directory&)>& plan) {
    ImportOutcome out;
    const std::string init = store_path(kInitName);
    // Other nodes may be using the directory: hold it from reading init to
    // the last file written, as the editor's changes do, after finishing a
    // delete or taking back an import that a killed copy left half done. A
    // dry run only reads, under the shared lock when there is a lock file.
    DirLock lock =
        dir_lock(init, dry_run ? LockMode::kShared : LockMode::kExclusive, nullptr, !dry_run);
    // An import that changes nothing leaves the folder as it found it: a
    // lock file it made goes again, under the lock still.
    struct Unmake {
        DirLock& lock;
        const std::string& init;
        const ImportOutcome& out;
        ~Unmake() {
            if (!out.changed) dir_lock_unmake(lock, init);
        }
    } const unmake{lock, init, out};
    auto stop = [&](ImportOutcome::Status status, std::string problem) {
        out.status = status;
        out.problem = std::move(problem);
        return out;
    };
    if (dry_run) {
        struct stat st;
        if (journal_import_present(init) || lstat(store_path(kDeleteRecordName).c_str(), &st) == 0)
            return stop(ImportOutcome::kHalfDone, "");
    } else if (!lock.held()) {
        return stop(ImportOutcome::kNoLock, lock.problem);
    } else if (std::string problem = directory_recover(init); !problem.empty()) {
        return stop(ImportOutcome::kUnrecovered, std::move(problem));
    }
    Directory dir;
    const DirectoryLoad load = directory_read(init, dir);
    if (load.status == LoadStatus::kDamaged) return stop(ImportOutcome::kDamaged, load.problem);
    struct stat st;
    if (load.status == LoadStatus::kMissing && stat(init.c_str(), &st) == 0)
        return stop(ImportOutcome::kUnreadable, load.problem);

    const ImportDecision decision = plan(dir);
    if (!decision.write || dry_run) return out;
    if (!decision.boards.empty() || !decision.updates.empty()) {
        if (std::string why = commit(decision, dir, init, out); !why.empty())
            return stop(ImportOutcome::kNotWritten, std::move(why));
        out.changed = true;
    }
    prune(decision, dir, init, out);
    return out;
}
