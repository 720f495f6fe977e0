/*
 * Opens and reads regular files only, and prepares text for messages. Each open goes through
 * data_file_open_at, which checks the type on the open descriptor, so the file checked is the file
 * read. The openers leave their reason in errno, while data_file_read returns it; data_file_error
 * words either.
 */
#include "directory/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
        // Kept until after close, which may change errno.
        const int err = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

int data_file_read(int fd, size_t cap, std::vector<uint8_t>& bytes, bool& more) {
    bytes.clear();
    more = false;
    uint8_t buf[65536];
    // With cap 10, a 12-byte file can yield 11 bytes: 10 are kept and `more` is set. A 10-byte
    // file leaves a final request of 1, which returns 0, so `more` stays false.
    for (;;) {
        // One byte past the cap, to learn whether the file goes on.
        const size_t want = std::min(sizeof buf, cap + 1 - bytes.size());
        const ssize_t n = read(fd, buf, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Bytes read before the failure stay in `bytes`.
            return errno;
        }
        if (n == 0) return 0;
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
    // On success the stream owns the descriptor, and fclose closes it.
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

std::string escaped_text(std::string_view bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // Doubling backslashes keeps a literal "\x" in the input distinct from an escape written
        // here.
        if (c == '\\') {
            out += "\\\\";
        } else if (byte_is_control(c)) {
            out += "\\x";
            // High four bits first: 0x1b gives digits 1 and b.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}
