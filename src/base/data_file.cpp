#include "base/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

int data_file_open(const char* path) {
    return data_file_open_at(AT_FDCWD, path);
}

int data_file_open_at(int dfd, const char* name, bool follow) {
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer; on
    // a regular file it changes nothing.
    const int fd =
        openat(dfd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        // close may change errno, so the error is worked out before it and set after it.
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

int data_file_open_append(const char* path, mode_t mode) {
    // O_NONBLOCK: a FIFO fails at once (no reader) or opens at once (one),
    // never waits; it is refused below either way.
    const int fd =
        open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
        if (errno == ENXIO) errno = ENODEV;
        return -1;
    }
    struct stat st {};
    struct stat null {};
    const bool known = fstat(fd, &st) == 0;
    // The null device is the usual way to throw messages away (inetd's
    // --errors); it never blocks, so it is as good as a file here.
    const bool is_null = known && S_ISCHR(st.st_mode) && stat("/dev/null", &null) == 0 &&
                         S_ISCHR(null.st_mode) && null.st_rdev == st.st_rdev;
    const bool usable =
        known && (S_ISREG(st.st_mode) || (S_ISCHR(st.st_mode) && (isatty(fd) || is_null)));
    // Writes wait as usual from here: a line must not be lost to EAGAIN.
    if (!usable || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        errno = ENODEV;
        return -1;
    }
    return fd;
}

const char* data_file_append_error(int err) {
    return err == ENODEV ? "not a regular file or a terminal" : std::strerror(err);
}

int data_file_read(int fd, size_t cap, std::vector<uint8_t>& bytes, bool& more) {
    bytes.clear();
    more = false;
    uint8_t buf[65536];
    for (;;) {
        // One byte past the cap, to learn whether the file goes on.
        const size_t want = std::min(sizeof buf, cap + 1 - bytes.size());
        const ssize_t n = read(fd, buf, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        // Drops the probe byte. With a cap of 10 and 10 bytes held, one more byte is asked for:
        // getting it makes keep 0 and sets more, while end of file leaves more false.
        const size_t keep = std::min(static_cast<size_t>(n), cap - bytes.size());
        bytes.insert(bytes.end(), buf, buf + keep);
        if (keep < static_cast<size_t>(n)) {
            more = true;
            return 0;
        }
    }
}

std::FILE* data_file_fopen(const char* path) {
    const int fd = data_file_open(path);
    if (fd < 0) return nullptr;
    // On success the stream owns the descriptor and fclose closes it; on failure it is still ours
    // to close.
    std::FILE* f = fdopen(fd, "rb");
    if (!f) {
        const int err = errno;
        close(fd);
        errno = err;
    }
    return f;
}

const char* data_file_error(int err) {
    return err == ENODEV ? "not a regular file" : std::strerror(err);
}

int data_file_sync_folder(int dfd) {
    while (fsync(dfd) != 0) {
        if (errno == EINVAL || errno == EROFS || errno == ENOTSUP) return 0;
        if (errno != EINTR) return errno;
    }
    return 0;
}

int data_file_replace_at(int dfd, const char* temp, const char* name, const std::string& text) {
    // Clears a leftover from an interrupted run, since O_EXCL below fails on an existing name.
    unlinkat(dfd, temp, 0);
    const int fd = openat(dfd, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    int err = 0;
    for (size_t done = 0; done < text.size() && err == 0;) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        // EINTR changes neither err nor done, so the same write is tried again; a short write
        // moves done on and the loop sends the rest.
        if (n < 0 && errno != EINTR) err = errno;
        if (n > 0) done += static_cast<size_t>(n);
    }
    // The data must be on disk before the rename, or a crash could leave the new name on
    // incomplete contents.
    while (err == 0 && fsync(fd) != 0) {
        if (errno != EINTR) err = errno;
    }
    close(fd);
    if (err == 0 && renameat(dfd, temp, dfd, name) != 0) err = errno;
    if (err != 0) {
        unlinkat(dfd, temp, 0);
        return err;
    }
    // An error from here comes after the rename, so `name` already holds the new text.
    return data_file_sync_folder(dfd);
}

namespace {

constexpr int kMaxLinks = 40;  // symbolic links followed before giving up, as the kernel does

}  // namespace

int data_file_resolve(const std::string& path, std::string& out) {
    out = path;
    for (int hops = 0;; hops++) {
        struct stat st;
        if (lstat(out.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(st.st_mode)) return 0;
        if (hops == kMaxLinks) return ELOOP;
        std::string link(PATH_MAX, '\0');
        ssize_t n = readlink(out.c_str(), link.data(), link.size());
        if (n < 0) return errno;
        if (static_cast<size_t>(n) >= link.size()) return ENAMETOOLONG;
        link.resize(static_cast<size_t>(n));
        if (link.empty()) return ENOENT;
        // A relative link is relative to the folder the link sits in.
        size_t slash = out.find_last_of('/');
        if (link[0] == '/' || slash == std::string::npos) {
            out = link;
        } else {
            out = out.substr(0, slash + 1) + link;
        }
    }
}
