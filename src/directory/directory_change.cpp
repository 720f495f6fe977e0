#include "directory/directory_change.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "directory/dir_lock.h"
#include "directory/import_record.h"
#include "directory/signal_hold.h"

void (*directory_delete_step)(const char* step) = nullptr;

namespace {

constexpr const char* kRecordHeading = "dialboard delete";

void delete_step(const char* name) {
    if (directory_delete_step) directory_delete_step(name);
}

std::string folder_of(const std::string& file) {
    const size_t slash = file.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return file.substr(0, slash);
}

std::string base_of(const std::string& file) {
    const size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

// The folder the advertisements and the delete record live in, opened once
// so that thousands of renames need no path lookups of their own.
struct Folder {
    int fd = -1;
    explicit Folder(const std::string& init_path)
        : fd(open(folder_of(init_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~Folder() {
        if (fd >= 0) close(fd);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
};

bool exists_at(int dfd, const std::string& name) {
    struct stat st;
    return fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Renames without ever replacing a file that is there.
int rename_keeping(int dfd, const std::string& from, const std::string& to) {
    if (renameat2(dfd, from.c_str(), dfd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system that cannot promise it: look first.
    if (exists_at(dfd, to)) return EEXIST;
    return renameat(dfd, from.c_str(), dfd, to.c_str()) == 0 ? 0 : errno;
}

void sync_folder(int dfd) {
    while (fsync(dfd) != 0 && errno == EINTR) {
    }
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

std::optional<DeleteRecord> decode(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(text.substr(at, nl - at));
    if (lines.size() != 6 || lines[0] != kRecordHeading || lines[5] != "end") return std::nullopt;
    DeleteRecord r;
    try {
        r.index = std::stoi(lines[1]);
        r.count = std::stoi(lines[2]);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (r.count < 2 || r.count > kMaxRecords || r.index < 0 || r.index >= r.count)
        return std::nullopt;
    if (lines[4].size() != static_cast<size_t>(r.count)) return std::nullopt;
    if (lines[3] != "-") r.aside = lines[3];
    // The aside name is one we would choose: beside the file, never elsewhere.
    const std::string deleted = advertisement_file(r.index) + ".deleted";
    if (!r.aside.empty() && (r.aside.compare(0, deleted.size(), deleted) != 0 ||
                             r.aside.find('/') != std::string::npos))
        return std::nullopt;
    for (char c : lines[4]) r.has.push_back(c == '1' ? 1 : 0);
    return r;
}

// Writes the record and flushes it and its folder entry: it must be on disk
// before init is replaced. Returns 0, or an errno.
int write_record(int dfd, const DeleteRecord& r) {
    const std::string text = encode(r);
    const int fd = openat(dfd, kDeleteRecordName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    int err = 0;
    for (size_t done = 0; done < text.size() && err == 0;) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno != EINTR) err = errno;
        if (n > 0) done += static_cast<size_t>(n);
    }
    while (err == 0 && fsync(fd) != 0) {
        if (errno != EINTR) err = errno;
    }
    close(fd);
    if (err != 0) {
        unlinkat(dfd, kDeleteRecordName, 0);
        return err;
    }
    sync_folder(dfd);
    return 0;
}

std::optional<DeleteRecord> read_record(int dfd) {
    const int fd = openat(dfd, kDeleteRecordName, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return decode(text);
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
        if (const int err = rename_keeping(dfd, deleted, r.aside)) fail(deleted, err);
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
    sync_folder(dfd);
    delete_step("unrecord");
    unlinkat(dfd, kDeleteRecordName, 0);
    sync_folder(dfd);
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
    // An import cut short is put right first: it holds no delete's work.
    if (std::string problem = import_recover(init_path); !problem.empty()) return problem;
    const Folder folder(init_path);
    if (folder.fd < 0) return "";
    const std::optional<DeleteRecord> r = read_record(folder.fd);
    if (!exists_at(folder.fd, kDeleteRecordName)) return "";
    Directory now;
    const bool readable = directory_read(init_path, now).status != LoadStatus::kMissing;
    std::string problem;
    // Only a whole record of a delete that reached init is acted on; any
    // other (a crash before init was replaced) is dropped as it stands.
    if (r && readable && static_cast<int>(now.records.size()) == r->count - 1) {
        finish_delete(folder.fd, *r, problem);
    } else {
        unlinkat(folder.fd, kDeleteRecordName, 0);
        sync_folder(folder.fd);
    }
    return problem;
}

ChangeResult directory_change(const std::string& init_path, Directory& dir, DirectoryStamp& stamp,
                              const DirectoryChange& change, const std::function<void()>& waiting) {
    ChangeResult result;
    const DirLock lock = dir_lock(init_path, LockMode::kExclusive, waiting);
    if (!lock.held()) {
        result.status = ChangeStatus::kFailed;
        result.reason = lock.problem;
        return result;
    }
    const SignalHold hold;
    // A copy that crashed in a delete left work for whoever comes next.
    directory_recover(init_path);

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

int directory_remove_stale_temps(const std::string& init_path) {
    std::string target;
    if (directory_resolve(init_path, target) != 0) return 0;
    const std::string prefix = base_of(target) + kSaveTempMark;
    const Folder folder(target);
    if (folder.fd < 0) return 0;
    const int copy = dup(folder.fd);
    DIR* d = copy < 0 ? nullptr : fdopendir(copy);
    if (!d) {
        if (copy >= 0) close(copy);
        return 0;
    }
    std::vector<std::string> stale;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        bool ours = true;
        for (size_t i = prefix.size(); i < name.size(); i++) {
            const char c = name[i];
            ours = ours &&
                   ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
        }
        struct stat st;
        if (ours && fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            stale.push_back(name);
    }
    closedir(d);
    int removed = 0;
    for (const std::string& name : stale)
        if (unlinkat(folder.fd, name.c_str(), 0) == 0) removed++;
    return removed;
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
