/*
 * Writes an advertisement's bytes to disk and reports failure as an errno, 0 being success. A
 * synced new file passes through a temporary name and a link; an unsynced one is created straight
 * at its path. Each function removes what it made when a step fails.
 */
#include "directory/advertisement_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "directory/journal.h"

namespace {

// Writes all of `bytes`; 0 or the errno that stopped it.
int write_all(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR) return errno;
        // A short write moves the start forward, and EINTR adds nothing and tries again.
        if (n > 0) done += static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

int advertisement_write_temp(const std::string& path, std::string_view bytes, bool sync,
                             std::string& temp) {
    const int fd = journal_temp_make(path, temp);
    if (fd < 0) return errno;
    int err = write_all(fd, bytes);
    if (err == 0 && sync && fsync(fd) != 0) err = errno;
    // mkstemp makes the file for its owner alone; an advertisement is for
    // every caller.
    const mode_t mask = umask(0);
    // The mask can only be read by setting it, so it is put straight back. With a mask of 022 the
    // mode becomes 0644.
    umask(mask);
    if (err == 0) fchmod(fd, 0666 & ~mask);
    // Closing can report a late write error; it counts only if nothing failed before, so the first
    // errno is the one returned.
    if (close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    if (err != 0) unlink(temp.c_str());
    return err;
}

int advertisement_put(const std::string& temp, const std::string& path, bool replace) {
    int err = 0;
    if (replace) {
        if (rename(temp.c_str(), path.c_str()) != 0) err = errno;
    } else if (link(temp.c_str(), path.c_str()) != 0) {
        // link, unlike rename, never replaces an advertisement made meanwhile.
        err = errno;
    }
    // A rename that worked has used up the temporary name, while a link leaves two names for one
    // file, so one must go.
    if (err != 0 || !replace) unlink(temp.c_str());
    return err;
}

int advertisement_write_new(const std::string& path, std::string_view bytes, bool sync) {
    if (!sync) {
        const int fd =
            open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) return errno;
        int err = write_all(fd, bytes);
        if (close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
        // O_EXCL made the open fail on an existing name, so this removes only a file created here.
        if (err != 0) unlink(path.c_str());
        return err;
    }
    std::string temp;
    if (const int err = advertisement_write_temp(path, bytes, sync, temp)) return err;
    return advertisement_put(temp, path, false);
}
