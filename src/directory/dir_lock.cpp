#include "directory/dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

// How long a lock is tried quietly before the user is told we wait: long
// enough that a quick change on another node goes unnoticed.
constexpr int kQuietTries = 25;
constexpr long kTryPauseNs = 10'000'000;  // 10 ms

}  // namespace

DirLock::DirLock(DirLock&& other) noexcept : fd(other.fd), problem(std::move(other.problem)) {
    other.fd = -1;
}

DirLock& DirLock::operator=(DirLock&& other) noexcept {
    if (this != &other) {
        if (fd >= 0) close(fd);
        fd = other.fd;
        problem = std::move(other.problem);
        other.fd = -1;
    }
    return *this;
}

DirLock::~DirLock() {
    // Closing the descriptor gives the lock up.
    if (fd >= 0) close(fd);
}

std::string lock_path_for(const std::string& init_path) {
    const size_t slash = init_path.find_last_of('/');
    if (slash == std::string::npos) return kLockFileName;
    return init_path.substr(0, slash + 1) + kLockFileName;
}

namespace {

// Opens the lock file, making it when missing. Returns the descriptor, or
// -1 with the reason in `problem`.
int open_lock_file(const std::string& init_path, std::string& problem, bool create = true) {
    const std::string path = lock_path_for(init_path);
    int fd = open(path.c_str(), O_RDWR | (create ? O_CREAT : 0) | O_CLOEXEC | O_NOFOLLOW, 0666);
    // A lock file someone else made may be read-only to us; flock works on
    // any descriptor.
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0)
        problem = std::string("the lock file cannot be made (") + std::strerror(errno) + ")";
    return fd;
}

}  // namespace

std::string dir_lock_problem(const std::string& init_path) {
    std::string problem;
    const int fd = open_lock_file(init_path, problem);
    if (fd >= 0) close(fd);
    return problem;
}

DirLock dir_lock(const std::string& init_path, LockMode mode, const std::function<void()>& waiting,
                 bool create) {
    DirLock lock;
    const int fd = open_lock_file(init_path, lock.problem, create);
    if (fd < 0) return lock;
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
        while (flock(fd, op) != 0 && errno == EINTR) {
        }
        break;
    }
    lock.fd = fd;
    return lock;
}
