#include "directory/directory_change.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "base/data_file.h"
#include "base/strings.h"
#include "directory/dir_lock.h"
#include "directory/folder.h"
#include "directory/import_record.h"
#include "directory/signal_hold.h"
#include "directory/temp_file.h"

void (*directory_delete_step)(const char* step) = nullptr;

namespace {

constexpr const char* kRecordHeading = "dialboard delete";

void delete_step(const char* name) {
    if (directory_delete_step) directory_delete_step(name);
}

bool exists_at(int dfd, const std::string& name) {
    struct stat st;
    return fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool all_digits(const std::string& s) {
    return !s.empty() && s.size() <= 9 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Renames without ever replacing a file that is there.
int rename_keeping(int dfd, const std::string& from, const std::string& to) {
    if (renameat2(dfd, from.c_str(), dfd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system that cannot promise it: look first.
    if (exists_at(dfd, to)) return EEXIST;
    return renameat(dfd, from.c_str(), dfd, to.c_str()) == 0 ? 0 : errno;
}

struct DeleteRecord {
    int index = 0;
    int count = 0;
    std::string aside;      // empty: the deleted board had no advertisement
    std::vector<char> has;  // per board before the delete: it had an advertisement
};

// Which of the first `count` boards have an advertisement, from one pass
// over the folder rather than a lookup per board.
std::vector<char> advertisements_present(int dfd, int count) {
    std::vector<char> has(static_cast<size_t>(count), 0);
    const int copy = dup(dfd);
    if (copy < 0) return has;
    DIR* d = fdopendir(copy);
    if (!d) {
        close(copy);
        return has;
    }
    lseek(copy, 0, SEEK_SET);
    while (const dirent* e = readdir(d)) {
        const char* name = e->d_name;
        if (std::strncmp(name, "file", 4) != 0) continue;
        int n = 0;
        const char* p = name + 4;
        if (*p == '\0') continue;
        for (; *p >= '0' && *p <= '9' && n < kMaxRecords; p++) n = n * 10 + (*p - '0');
        if (*p != '\0' || n >= count) continue;
        if (advertisement_file(n) == name) has[static_cast<size_t>(n)] = 1;
    }
    closedir(d);
    return has;
}

// fileNNNN.deleted or fileNNNN.deleted.K: what a delete puts aside.
bool is_deleted_copy(const std::string& name) {
    const size_t dot = name.find('.');
    if (dot == std::string::npos || dot < 8 || name.compare(0, 4, "file") != 0 ||
        !all_digits(name.substr(4, dot - 4)))
        return false;
    const std::string rest = name.substr(dot);
    return rest == ".deleted" ||
           (rest.compare(0, 9, ".deleted.") == 0 && all_digits(rest.substr(9)));
}

// Removes all but the newest `keep` copies of deleted advertisements; the
// one `made` now counts as the newest whatever its time says.
void keep_deleted_copies(int dfd, const std::string& init_path, int keep, const std::string& made) {
    std::vector<std::string> copies = directory_deleted_copies(init_path);
    const auto mine = std::find(copies.begin(), copies.end(), made);
    if (mine != copies.end()) std::rotate(copies.begin(), mine, mine + 1);
    for (size_t i = static_cast<size_t>(std::max(keep, 0)); i < copies.size(); i++)
        unlinkat(dfd, copies[i].c_str(), 0);
}

// The first of file.deleted, file.deleted.1, ... that is not taken.
std::string aside_name(int dfd, const std::string& file) {
    std::string name = file + ".deleted";
    for (int n = 1; exists_at(dfd, name); n++) name = file + ".deleted." + std::to_string(n);
    return name;
}

std::string encode(const DeleteRecord& r) {
    std::string text = std::string(kRecordHeading) + "\n" + std::to_string(r.index) + "\n" +
                       std::to_string(r.count) + "\n" + (r.aside.empty() ? "-" : r.aside) + "\n";
    for (char h : r.has) text += h ? '1' : '0';
    return text + "\nend\n";
}

// The record as we write it, or what is wrong with it in a few words. The
// record is written whole or not at all, so any other text is damage: it is
// never guessed at.
std::string decode(const std::string& text, DeleteRecord& r) {
    if (text.empty()) return "it is empty";
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(text.substr(at, nl - at));
    if (at != text.size()) lines.push_back(text.substr(at));
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i].find('\r') != std::string::npos)
            return "line " + std::to_string(i + 1) + " ends in a carriage return";
    if (lines[0] != kRecordHeading)
        return "its first line is not \"" + std::string(kRecordHeading) + "\"";
    if (lines.size() < 6 || lines[5] != "end") return "it has no \"end\" line: it is cut short";
    if (lines.size() > 6) return "there is more after its \"end\" line";
    if (at != text.size()) return "its \"end\" line has no line end: it is cut short";
    if (!all_digits(lines[1])) return "line 2, the board deleted, is not a number";
    if (!all_digits(lines[2])) return "line 3, the count of boards, is not a number";
    r.index = std::stoi(lines[1]);
    r.count = std::stoi(lines[2]);
    if (r.count < 2 || r.count > kMaxRecords)
        return "line 3 counts " + lines[2] + " boards, not 2 to " + std::to_string(kMaxRecords);
    if (r.index >= r.count) return "line 2 deletes board " + lines[1] + " of " + lines[2];
    if (lines[4].size() != static_cast<size_t>(r.count) ||
        lines[4].find_first_not_of("01") != std::string::npos)
        return "line 5 is not " + lines[2] + " marks 0 or 1";
    // The aside name is one we would choose: beside the file, of the board
    // deleted, never elsewhere.
    if (lines[3] != "-") {
        const std::string deleted = advertisement_file(r.index) + ".deleted";
        const std::string& aside = lines[3];
        const bool ours =
            aside == deleted || (aside.compare(0, deleted.size() + 1, deleted + ".") == 0 &&
                                 all_digits(aside.substr(deleted.size() + 1)));
        if (!ours)
            return "line 4 is not a name board " + lines[1] + "'s advertisement is put aside as";
        if (lines[4][static_cast<size_t>(r.index)] != '1')
            return "line 4 puts aside an advertisement line 5 says board " + lines[1] + " has not";
        r.aside = aside;
    } else if (lines[4][static_cast<size_t>(r.index)] == '1') {
        return "line 4 puts nothing aside, yet line 5 says board " + lines[1] +
               " has an advertisement";
    }
    for (char c : lines[4]) r.has.push_back(c == '1' ? 1 : 0);
    return "";
}

// Written to a temporary name, flushed and renamed into place: a record is
// on disk whole or not at all, so one that does not read is damaged.
constexpr const char* kRecordTemp = ".dialboard.delete.new";

// Writes the record and flushes it and its folder entry: it must be on disk
// before init is replaced. Returns 0, or an errno.
int write_record(int dfd, const DeleteRecord& r) {
    return data_file_replace_at(dfd, kRecordTemp, kDeleteRecordName, encode(r));
}

// The delete record of the folder: none, whole, or damaged / unreadable
// (`problem` says how).
struct RecordRead {
    bool present = false;
    std::string problem;
    DeleteRecord record;
};

RecordRead read_record(int dfd) {
    RecordRead out;
    struct stat st;
    if (fstatat(dfd, kDeleteRecordName, &st, AT_SYMLINK_NOFOLLOW) != 0) return out;
    out.present = true;
    // Never followed: we write a regular file there, and a link to a FIFO or
    // a device must neither block us nor feed us for ever.
    const int fd = data_file_open_at(dfd, kDeleteRecordName, false);
    if (fd < 0) {
        out.problem = errno == ELOOP ? "it is a symbolic link" : data_file_error(errno);
        return out;
    }
    // The longest record we write: the heading, two numbers, the aside and
    // a mark per board.
    constexpr size_t kCap = kMaxRecords + 256;
    std::vector<uint8_t> bytes;
    bool more = false;
    const int err = data_file_read(fd, kCap, bytes, more);
    close(fd);
    if (err != 0)
        out.problem = std::string("it does not read: ") + std::strerror(err);
    else if (more)
        out.problem = "it is larger than any record written";
    else
        out.problem = decode(std::string(bytes.begin(), bytes.end()), out.record);
    return out;
}

std::string damaged_message(const std::string& problem) {
    return std::string(kDeleteRecordName) + " cannot be used: " + problem +
           ". It records a delete that a killed copy did not finish; it is kept and no "
           "advertisement is renamed. Put the advertisements right by hand, then remove it.";
}

// Moves the deleted board's advertisement aside and every later board's
// down one number. Safe to run again after a crash at any point: the aside
// is done when its name exists, and the moves go in order, so the first
// board whose new name is free is the first one still to move.
std::string move_advertisements(int dfd, const DeleteRecord& r) {
    std::string failure;
    int failures = 0;
    auto fail = [&](const std::string& file, int err) {
        if (failures++ == 0) failure = "Could not rename " + file + ": " + std::strerror(err);
    };
    const std::string deleted = advertisement_file(r.index);
    delete_step("aside");
    if (!r.aside.empty() && !exists_at(dfd, r.aside) && exists_at(dfd, deleted)) {
        if (const int err = rename_keeping(dfd, deleted, r.aside)) {
            fail(deleted, err);
        } else {
            // Its time becomes the delete's, so that the newest copies are
            // the ones kept (keep_deleted_copies).
            const timespec now[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
            utimensat(dfd, r.aside.c_str(), now, AT_SYMLINK_NOFOLLOW);
        }
    }
    bool moving = false;
    for (int i = r.index + 1; i < r.count; i++) {
        if (!r.has[static_cast<size_t>(i)]) continue;
        const std::string from = advertisement_file(i), to = advertisement_file(i - 1);
        if (!moving && exists_at(dfd, to)) continue;  // moved before a crash
        moving = true;
        delete_step("rename");
        if (const int err = rename_keeping(dfd, from, to); err != 0 && err != ENOENT)
            fail(from, err);
    }
    if (failures > 1) failure += " (and " + std::to_string(failures - 1) + " more)";
    return failure;
}

// The renames are on disk before the record of them goes.
void finish_delete(int dfd, const DeleteRecord& r, std::string& problem) {
    problem = move_advertisements(dfd, r);
    data_file_sync_folder(dfd);
    delete_step("unrecord");
    unlinkat(dfd, kDeleteRecordName, 0);
    data_file_sync_folder(dfd);
}

bool same_bytes(const BbsRecord& a, const BbsRecord& b) {
    uint8_t x[kRecordSize], y[kRecordSize];
    record_encode(a, x);
    record_encode(b, y);
    return std::memcmp(x, y, kRecordSize) == 0;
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
    temp_file_sweep(init_path);
    // An import cut short is put right first: it holds no delete's work.
    if (std::string problem = import_recover(init_path); !problem.empty()) return problem;
    const Folder folder(init_path);
    if (folder.fd < 0) return "";
    unlinkat(folder.fd, kRecordTemp, 0);  // a record a kill cut short was never in place
    const RecordRead read = read_record(folder.fd);
    if (!read.present) return "";
    if (!read.problem.empty()) return damaged_message(read.problem);
    const DeleteRecord& r = read.record;
    Directory now;
    if (directory_read(init_path, now).status == LoadStatus::kMissing) return "";
    const int count = static_cast<int>(now.records.size());
    std::string problem;
    if (count == r.count - 1) {
        finish_delete(folder.fd, r, problem);
    } else if (count == r.count) {
        // Killed before init was replaced: nothing was deleted or renamed.
        unlinkat(folder.fd, kDeleteRecordName, 0);
        data_file_sync_folder(folder.fd);
    } else {
        return damaged_message("it counts " + std::to_string(r.count) +
                               " boards before the delete, init holds " + std::to_string(count));
    }
    return problem;
}

bool delete_record_refused(const std::string& problem) {
    return problem.compare(0, std::strlen(kDeleteRecordName), kDeleteRecordName) == 0;
}

std::string delete_record_problem(const std::string& init_path) {
    return advertisement_places(init_path, -1).problem;
}

AdvertisementPlaces advertisement_places(const std::string& init_path, int count) {
    AdvertisementPlaces places;
    const Folder folder(init_path);
    if (folder.fd < 0) return places;
    const RecordRead read = read_record(folder.fd);
    if (!read.present) return places;
    if (!read.problem.empty()) {
        places.problem = damaged_message(read.problem);
        return places;
    }
    const DeleteRecord& r = read.record;
    if (count < 0) {
        Directory now;
        if (directory_read(init_path, now).status == LoadStatus::kMissing) return places;
        count = static_cast<int>(now.records.size());
    }
    if (count == r.count) return places;  // init never changed: each file is its board's
    if (count != r.count - 1) {
        places.problem =
            damaged_message("it counts " + std::to_string(r.count) +
                            " boards before the delete, init holds " + std::to_string(count));
        return places;
    }
    // The completion played on names alone: `now[name]` is the file that
    // will be at `name` once it is done. The same steps as
    // move_advertisements, so a reader shows what the completion will leave.
    places.pending = true;
    std::map<std::string, std::string> now;
    for (int i = 0; i < r.count; i++)
        if (exists_at(folder.fd, advertisement_file(i)))
            now[advertisement_file(i)] = advertisement_file(i);
    const std::string deleted = advertisement_file(r.index);
    if (!r.aside.empty() && !exists_at(folder.fd, r.aside) && now.count(deleted)) {
        now[r.aside] = now[deleted];
        now.erase(deleted);
    }
    bool moving = false;
    for (int i = r.index + 1; i < r.count; i++) {
        if (!r.has[static_cast<size_t>(i)]) continue;
        const std::string from = advertisement_file(i), to = advertisement_file(i - 1);
        if (!moving && now.count(to)) continue;
        moving = true;
        if (now.count(to) || !now.count(from)) continue;  // a rename that fails
        now[to] = now[from];
        now.erase(from);
    }
    places.files.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
        const auto there = now.find(advertisement_file(i));
        if (there != now.end()) places.files[static_cast<size_t>(i)] = there->second;
    }
    return places;
}

std::string advertisement_place(const AdvertisementPlaces& places, int record) {
    if (places.pending && record >= 0 && record < static_cast<int>(places.files.size()))
        return places.files[static_cast<size_t>(record)];
    return advertisement_file(record);
}

ChangeResult directory_change(const std::string& init_path, Directory& dir, DirectoryStamp& stamp,
                              const DirectoryChange& change, const std::function<void()>& waiting) {
    const DirLock lock = dir_lock(init_path, LockMode::kExclusive, waiting);
    if (!lock.held()) {
        ChangeResult result;
        result.status = ChangeStatus::kFailed;
        result.reason = lock.problem;
        return result;
    }
    return directory_change_held(init_path, dir, stamp, change);
}

ChangeResult directory_change_held(const std::string& init_path, Directory& dir,
                                   DirectoryStamp& stamp, const DirectoryChange& change) {
    ChangeResult result;
    const SignalHold hold;
    // A copy that crashed in a delete left work for whoever comes next; a
    // record that cannot be trusted stops every change until it is seen to.
    // The whole story is --check's; the editor's notice has one line.
    if (delete_record_refused(directory_recover(init_path))) {
        result.status = ChangeStatus::kFailed;
        result.reason = std::string(kDeleteRecordName) + " is damaged (--check)";
        return result;
    }

    Directory fresh;
    const DirectoryStamp fresh_stamp = directory_stamp(init_path);
    const DirectoryLoad load = directory_read(init_path, fresh);
    if (load.status == LoadStatus::kMissing) {
        result.status = ChangeStatus::kFailed;
        result.reason = load.problem;
        return result;
    }
    auto& records = fresh.records;
    const int count = static_cast<int>(records.size());
    if (change.kind != ChangeKind::kAdd) {
        const bool still_there =
            change.index >= 0 && change.index < count &&
            same_bytes(records[static_cast<size_t>(change.index)], change.chosen);
        if (!still_there || (change.kind == ChangeKind::kDelete && count < 2)) {
            result.status = ChangeStatus::kChangedElsewhere;
            dir = std::move(fresh);
            stamp = fresh_stamp;
            return result;
        }
    }

    Directory changed = fresh;
    if (change.kind == ChangeKind::kAdd)
        changed.records.push_back(change.record);
    else if (change.kind == ChangeKind::kEdit)
        changed.records[static_cast<size_t>(change.index)] = change.record;
    else
        changed.records.erase(changed.records.begin() + change.index);

    if (change.kind != ChangeKind::kDelete) {
        result.reason = directory_write(init_path, changed);
    } else {
        const Folder folder(init_path);
        DeleteRecord r;
        r.index = change.index;
        r.count = count;
        r.has = advertisements_present(folder.fd, count);
        if (r.has[static_cast<size_t>(r.index)])
            r.aside = aside_name(folder.fd, advertisement_file(r.index));
        delete_step("record");
        if (const int err = write_record(folder.fd, r)) {
            result.reason = std::string("delete record: ") + std::strerror(err);
        } else {
            delete_step("save");
            result.reason = directory_write(init_path, changed);
            if (result.reason.empty()) {
                finish_delete(folder.fd, r, result.rename_problem);
                const int keep =
                    change.keep_deleted < 0 ? kKeepDeletedDefault : change.keep_deleted;
                if (!r.aside.empty()) keep_deleted_copies(folder.fd, init_path, keep, r.aside);
            } else {
                // init is as it was, so nothing is to be renamed.
                unlinkat(folder.fd, kDeleteRecordName, 0);
            }
        }
    }
    if (!result.reason.empty()) {
        result.status = ChangeStatus::kFailed;
        dir = std::move(fresh);
        stamp = fresh_stamp;
        return result;
    }
    dir = std::move(changed);
    stamp = directory_stamp(init_path);
    return result;
}

std::vector<std::string> directory_deleted_copies(const std::string& init_path) {
    const Folder folder(init_path);
    const int copy = folder.fd < 0 ? -1 : dup(folder.fd);
    DIR* d = copy < 0 ? nullptr : fdopendir(copy);
    if (!d) {
        if (copy >= 0) close(copy);
        return {};
    }
    struct Copy {
        std::string name;
        timespec mtime;
    };
    std::vector<Copy> found;
    while (const dirent* e = readdir(d)) {
        struct stat st;
        if (is_deleted_copy(e->d_name) &&
            fstatat(folder.fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            found.push_back({e->d_name, st.st_mtim});
    }
    closedir(d);
    std::sort(found.begin(), found.end(), [](const Copy& a, const Copy& b) {
        if (a.mtime.tv_sec != b.mtime.tv_sec) return a.mtime.tv_sec > b.mtime.tv_sec;
        if (a.mtime.tv_nsec != b.mtime.tv_nsec) return a.mtime.tv_nsec > b.mtime.tv_nsec;
        return a.name < b.name;
    });
    std::vector<std::string> names;
    for (Copy& c : found) names.push_back(std::move(c.name));
    return names;
}

std::string directory_write_refusal(const std::string& init_path) {
    std::string target;
    if (directory_resolve(init_path, target) != 0) target = init_path;
    const std::string folder = folder_of(target);
    if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return std::string("the folder is not writable (") + std::strerror(errno) + ")";
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
        return std::string("init is not writable (") + std::strerror(errno) + ")";
    return dir_lock_problem(init_path);
}
