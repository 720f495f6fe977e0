#include "directory/directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "base/data_file.h"
#include "base/strings.h"
#include "directory/journal.h"

int (*directory_save_step)(const char* step) = nullptr;

namespace {

// The attribute groups of group_mask, in order; bits 26-31 belong to none.
constexpr uint32_t kGroupMasks[] = {
    0x000001FF, 0x00000200, 0x00007C00, 0x00078000, 0x00080000, 0x03F00000,
};

constexpr size_t kMaxFileBytes = 2 + kRecordSize * kMaxRecords;
constexpr int kMaxBackups = 10000;  // init.bak, init.bak.1 ... init.bak.9999

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The file's own name, for messages: "init" rather than a whole path.
std::string file_label(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash + 1 == path.size()) return path;
    return path.substr(slash + 1);
}

std::string counted(uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string failure(const char* step, int err) {
    return std::string(step) + ": " + std::strerror(err);
}

// Returns 0, or the errno of a failed write.
int write_all(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (w == 0) return EIO;  // no progress and no reason; don't spin
        p += w;
        n -= static_cast<size_t>(w);
    }
    return 0;
}

int sync_fd(int fd) {
    while (fsync(fd) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// On Linux the descriptor is gone even when close reports EINTR, and the
// data was synced before, so only other errors count.
int close_fd(int fd) {
    return close(fd) != 0 && errno != EINTR ? errno : 0;
}

// Flushes a folder's entries so a rename or a new file survives a crash.
// Some file systems cannot sync a folder, and a folder we may not open
// cannot be synced by us at all; neither makes the save worse than the
// system allows.
int sync_folder(const std::string& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    int err = sync_fd(fd);
    close(fd);
    return err == EINVAL || err == EROFS || err == ENOTSUP ? 0 : err;
}

// Follows symbolic links from `path` to the file they end at, which need
// not exist yet. Returns 0, or an errno.
// The test seam, then the step itself: 0, or the errno that failed it.
template <typename Action>
int step(const char* name, Action action) {
    if (directory_save_step) {
        if (int err = directory_save_step(name)) return err;
    }
    return action();
}

// The i-th name a backup of `path` may take: path.bak, path.bak.1, ...
std::string backup_name(const std::string& path, int i) {
    return path + ".bak" + (i ? "." + std::to_string(i) : "");
}

// Copies `from` as it is to path.bak, or the first of path.bak.1,
// path.bak.2 ... that does not exist yet. Sets `made` to the copy's name
// (empty when there was nothing to copy). Returns 0, or an errno.
int make_backup(const std::string& from, const std::string& path, mode_t mode, std::string& made) {
    made.clear();
    int src = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (src < 0) return errno == ENOENT ? 0 : errno;
    int dst = -1;
    for (int i = 0; dst < 0; i++) {
        if (i == kMaxBackups) {
            close(src);
            return EEXIST;
        }
        made = backup_name(path, i);
        dst = open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (dst < 0 && errno != EEXIST) {
            int err = errno;
            close(src);
            made.clear();
            return err;
        }
    }
    int err = 0;
    uint8_t buf[65536];
    while (err == 0) {
        ssize_t n = read(src, buf, sizeof buf);
        if (n < 0) {
            if (errno != EINTR) err = errno;
            continue;
        }
        if (n == 0) break;
        err = write_all(dst, buf, static_cast<size_t>(n));
    }
    close(src);
    if (err == 0) err = sync_fd(dst);
    int closed = close_fd(dst);
    if (err == 0) err = closed;
    if (err == 0) err = sync_folder(folder_of(made));
    if (err != 0) {
        unlink(made.c_str());
        made.clear();
    }
    return err;
}

// The mode a new file gets. umask can only be read by setting it; the
// program has one thread, so putting it straight back is safe.
mode_t new_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// One line, short enough for the screen with the name "init".
std::string damage_text(const std::string& label, uint64_t total, int count, uint64_t whole,
                        size_t loaded) {
    std::string head = label + " is damaged: ";
    std::string tail = "; " + std::to_string(loaded) + " loaded.";
    if (total < 2) {
        return head + (total == 0 ? "it is empty" : "it holds a single byte") + "; none loaded.";
    }
    if (count < 0) {
        return head + "its count reads " + std::to_string(count) + "; " +
               counted(loaded, "whole board", "whole boards") + " loaded.";
    }
    if (whole < static_cast<uint64_t>(count)) {
        return head + "only " + std::to_string(whole) + " of its " +
               counted(static_cast<uint64_t>(count), "board is", "boards are") + " whole" + tail;
    }
    uint64_t extra = total - 2 - kRecordSize * static_cast<uint64_t>(count);
    return head + counted(extra, "extra byte", "extra bytes") + " after its " +
           counted(static_cast<uint64_t>(count), "board", "boards") + tail;
}

}  // namespace

std::string record_name(const BbsRecord& r) {
    const char* p = reinterpret_cast<const char*>(r.name);
    return std::string(p, strnlen(p, kNameMax));
}

void record_set_name(BbsRecord& r, std::string_view name) {
    std::fill(std::begin(r.name), std::end(r.name), 0);
    std::copy_n(name.begin(), std::min(name.size(), kNameMax), r.name);
}

void record_encode(const BbsRecord& r, uint8_t out[kRecordSize]) {
    std::copy_n(r.name, kNameField, out);
    put32(out + 35, r.attributes.page0_mask);
    put32(out + 39, r.attributes.page1_mask);
    put32(out + 43, r.attributes.group_mask);
}

BbsRecord record_decode(const uint8_t in[kRecordSize]) {
    BbsRecord r;
    std::copy_n(in, kNameField, r.name);
    r.attributes.page0_mask = get32(in + 35);
    r.attributes.page1_mask = get32(in + 39);
    r.attributes.group_mask = get32(in + 43);
    return r;
}

bool record_matches(const BbsRecord& r, const Selection& s) {
    const AttributeBlock& a = r.attributes;
    bool pages_chosen = s.page0_mask != 0 || s.page1_mask != 0;
    if (pages_chosen && (a.page0_mask & s.page0_mask) == 0 && (a.page1_mask & s.page1_mask) == 0) {
        return false;
    }
    uint32_t met = a.group_mask & s.group_mask;
    for (uint32_t g : kGroupMasks) {
        if ((s.group_mask & g) != 0 && (met & g) == 0) return false;
    }
    return true;
}

DirectoryLoad directory_read(const std::string& path, Directory& dir) {
    dir.records.clear();
    dir.damaged = false;
    std::string label = file_label(path);
    int fd = data_file_open(path.c_str());
    if (fd < 0) return {LoadStatus::kMissing, label + " does not open: " + data_file_error(errno)};
    std::vector<uint8_t> bytes;
    bool too_long = false;
    int err = data_file_read(fd, kMaxFileBytes, bytes, too_long);
    close(fd);
    const uint64_t total = bytes.size();
    if (err != 0 && total == 0) {
        return {LoadStatus::kMissing, label + " does not read: " + std::strerror(err)};
    }

    int count = total >= 2 ? static_cast<int16_t>(bytes[0] | bytes[1] << 8) : 0;
    uint64_t whole = total >= 2 ? (total - 2) / kRecordSize : 0;
    size_t loaded = static_cast<size_t>(std::min<uint64_t>(whole, kMaxRecords));
    if (count >= 0) loaded = std::min(loaded, static_cast<size_t>(count));
    dir.records.reserve(loaded);
    for (size_t i = 0; i < loaded; i++) {
        dir.records.push_back(record_decode(bytes.data() + 2 + i * kRecordSize));
    }

    if (err != 0) {
        dir.damaged = true;
        return {LoadStatus::kDamaged, label + " is damaged: reading stopped (" +
                                          std::strerror(err) + "); " + std::to_string(loaded) +
                                          " loaded."};
    }
    if (too_long) {
        // Past the largest directory there is nothing worth reading on for.
        dir.damaged = true;
        return {LoadStatus::kDamaged, label + " is damaged: it is longer than " +
                                          std::to_string(kMaxFileBytes) + " bytes; " +
                                          std::to_string(loaded) + " loaded."};
    }
    if (total < 2 || count < 0 || total != 2 + kRecordSize * static_cast<uint64_t>(count)) {
        dir.damaged = true;
        return {LoadStatus::kDamaged, damage_text(label, total, count, whole, loaded)};
    }
    return {};
}

std::string directory_write(const std::string& path, Directory& dir) {
    if (dir.records.size() > static_cast<size_t>(kMaxRecords)) {
        return "too many boards (at most " + std::to_string(kMaxRecords) + ")";
    }
    std::vector<uint8_t> bytes(2 + kRecordSize * dir.records.size());
    bytes[0] = static_cast<uint8_t>(dir.records.size());
    bytes[1] = static_cast<uint8_t>(dir.records.size() >> 8);
    for (size_t i = 0; i < dir.records.size(); i++) {
        record_encode(dir.records[i], bytes.data() + 2 + i * kRecordSize);
    }

    std::string target;
    if (int err = data_file_resolve(path, target)) return failure("link", err);
    struct stat old;
    bool exists = stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return failure("stat", errno);
    mode_t mode = exists ? old.st_mode & 07777 : new_file_mode();
    // Replacing a file goes by the folder's rights alone; a write-protected
    // init must still not be replaced by someone who could not write it.
    if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        return std::strerror(errno);
    }

    // The damaged file is kept as it was before anything replaces it.
    std::string backup;
    if (dir.damaged && exists) {
        int err = step("backup", [&] { return make_backup(target, path, mode & 0777, backup); });
        if (err) return failure("backup", err);
    }

    std::string tmp;
    int fd = -1;
    auto abandon = [&](const char* name, int err) {
        if (fd >= 0) close(fd);
        if (!tmp.empty()) unlink(tmp.c_str());
        if (!backup.empty()) unlink(backup.c_str());
        return failure(name, err);
    };
    int err = step("temp file", [&] {
        fd = journal_temp_make(target, tmp);
        return fd < 0 ? errno : 0;
    });
    if (err) return abandon("temp file", err);

    if ((err = step("write", [&] { return write_all(fd, bytes.data(), bytes.size()); }))) {
        return abandon("write", err);
    }
    err = step("chmod", [&] {
        // Keep the owner too when we may (root saving someone's file); a
        // plain user cannot give files away, which is no reason to fail.
        if (exists && fchown(fd, old.st_uid, old.st_gid) != 0) {
            // The file stays the saving user's.
        }
        // File systems without permission bits refuse; the save still stands.
        if (fchmod(fd, mode) != 0 && errno != EPERM && errno != ENOTSUP) return errno;
        return 0;
    });
    if (err) return abandon("chmod", err);
    if ((err = step("sync", [&] { return sync_fd(fd); }))) return abandon("sync", err);
    err = step("close", [&] {
        int e = close_fd(fd);
        fd = -1;
        return e;
    });
    if (err) return abandon("close", err);
    err = step("rename", [&] { return rename(tmp.c_str(), target.c_str()) != 0 ? errno : 0; });
    if (err) return abandon("rename", err);

    dir.damaged = false;
    // The new file is in place: a folder that cannot be flushed only means
    // the rename may not outlive a power cut, which is no reason to report
    // a save that happened as one that did not.
    step("folder sync", [&] { return sync_folder(folder_of(target)); });
    return "";
}

std::string directory_backup_name(const std::string& path) {
    for (int i = 0; i < kMaxBackups; i++) {
        std::string name = backup_name(path, i);
        struct stat st;
        if (lstat(name.c_str(), &st) != 0) return name;
    }
    return backup_name(path, kMaxBackups);
}
