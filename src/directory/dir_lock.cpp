#include "directory/dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

// How long a lock is tried quietly before the user is told we wait: long
// enough that a quick change on another node goes unnoticed.
constexpr int kQuietTries = 25;
constexpr long kTryPauseNs = 10'000'000;  // 10 ms
// How often a long wait tries the lock again.
constexpr int kWatchMs = 50;

}  // namespace

void (*dir_lock_wait_hook)(int timeout_ms) = nullptr;
void (*dir_lock_notice_hook)() = nullptr;

DirLock::DirLock(DirLock&& other) noexcept
    : fd(other.fd), problem(std::move(other.problem)), made(other.made) {
    other.fd = -1;
}

DirLock& DirLock::operator=(DirLock&& other) noexcept {
    if (this != &other) {
        if (fd >= 0) close(fd);
        fd = other.fd;
        problem = std::move(other.problem);
        made = other.made;
        other.fd = -1;
    }
    return *this;
}

DirLock::~DirLock() {
    // Closing the descriptor gives the lock up.
    if (fd >= 0) close(fd);
}

std::string dir_lock_path(const std::string& init_path) {
    const size_t slash = init_path.find_last_of('/');
    if (slash == std::string::npos) return kLockName;
    return init_path.substr(0, slash + 1) + kLockName;
}

namespace {

// Opens the lock file, making it when missing (`made` then says so).
// Returns the descriptor, or -1 with the reason in `problem`.
int open_lock_file(const std::string& init_path, std::string& problem, bool create = true,
                   bool* made = nullptr) {
    const std::string path = dir_lock_path(init_path);
    // O_NONBLOCK: a FIFO put there must not hold the open (a read-only one
    // would wait for a writer for ever); only a regular file is used.
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = open(path.c_str(), O_RDWR | kFlags);
    if (fd < 0 && errno == ENOENT && create) {
        fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | kFlags, 0666);
        if (fd >= 0 && made) *made = true;
        // Made by another copy in between: open it as theirs.
        if (fd < 0 && errno == EEXIST) fd = open(path.c_str(), O_RDWR | kFlags);
    }
    // A lock file someone else made may be read-only to us; flock works on
    // any descriptor.
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = open(path.c_str(), O_RDONLY | kFlags);
    if (fd < 0) {
        problem = std::string("the lock file cannot be made (") + std::strerror(errno) + ")";
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        problem = "the lock file " + path + " is not a regular file";
        return -1;
    }
    return fd;
}

}  // namespace

std::string dir_lock_problem(const std::string& init_path) {
    std::string problem;
    const int fd = open_lock_file(init_path, problem);
    if (fd >= 0) close(fd);
    return problem;
}

namespace {

// True when the lock file's name still leads to the file open as `fd`: a
// copy that made the lock file for an import that failed removes it again,
// and a lock taken on the removed file locks out no one.
bool still_the_lock_file(int fd, const std::string& init_path) {
    struct stat held {
    }, named{};
    return fstat(fd, &held) == 0 && lstat(dir_lock_path(init_path).c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

DirLock dir_lock_once(const std::string& init_path, LockMode mode,
                      const std::function<void()>& waiting, bool create) {
    DirLock lock;
    const int fd = open_lock_file(init_path, lock.problem, create, &lock.made);
    if (fd < 0) return lock;
    // Owned at once: a session that ends during the wait (the hook, the
    // notice) gives the descriptor up as it unwinds.
    DirLock waiting_for;
    waiting_for.fd = fd;
    const int op = mode == LockMode::kShared ? LOCK_SH : LOCK_EX;
    for (int tries = 0;; tries++) {
        if (flock(fd, op | LOCK_NB) == 0) break;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            // A file system without flock: the folder is not shared with
            // anyone we could coordinate with anyway.
            break;
        }
        if (tries < kQuietTries) {
            const timespec pause{0, kTryPauseNs};
            nanosleep(&pause, nullptr);
            continue;
        }
        if (waiting) waiting();
        if (!dir_lock_wait_hook) {
            while (flock(fd, op) != 0 && errno == EINTR) {
            }
            break;
        }
        // Tried again now and then, the hook watching meanwhile (a caller
        // who hangs up is let go rather than kept until the lock frees).
        while (flock(fd, op | LOCK_NB) != 0 && (errno == EINTR || errno == EWOULDBLOCK))
            dir_lock_wait_hook(kWatchMs);
        break;
    }
    lock.fd = waiting_for.fd;
    waiting_for.fd = -1;
    return lock;
}

}  // namespace

DirLock dir_lock(const std::string& init_path, LockMode mode, const std::function<void()>& waiting,
                 bool create) {
    bool told = false;
    const std::function<void()> tell_once = [&] {
        if (!told && waiting) waiting();
        if (!told && !waiting && dir_lock_notice_hook) dir_lock_notice_hook();
        told = true;
    };
    for (;;) {
        DirLock lock = dir_lock_once(init_path, mode, tell_once, create);
        if (!lock.held() || still_the_lock_file(lock.fd, init_path)) return lock;
    }
}

void dir_lock_unmake(DirLock& lock, const std::string& init_path) {
    if (!lock.held() || !lock.made) return;
    // Only the file this lock holds: never one another copy made since.
    if (still_the_lock_file(lock.fd, init_path)) unlink(dir_lock_path(init_path).c_str());
    lock = DirLock{};
}
