// Opening the program's data files (init, intro, the page files, the
// advertisements) without trusting what sits at their names.
//
// A caller's sysop may leave anything there: a FIFO would block open(2)
// for ever, a link to /dev/zero never ends, a folder reads as nothing. Only
// a regular file is read, and never more of it than its cap; anything else
// is a missing file to the caller.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

/// The most a text file (intro, page file, advertisement) gives; the rest
/// is ignored.
inline constexpr size_t kTextFileCap = 16u << 20;

/// Opens `path` read-only without blocking or taking a controlling
/// terminal, and keeps it only when it is a regular file. Returns the
/// descriptor (close-on-exec), or -1 with errno set: EISDIR for a folder,
/// ENODEV for a FIFO, device or socket, or what open(2) said.
int data_file_open(const char* path);

/// data_file_open for `name` in the folder open as `dfd`. Without `follow`
/// a symbolic link is refused (ELOOP) rather than followed.
int data_file_open_at(int dfd, const char* name, bool follow = true);

/// Opens `path` for appending, made with `mode` when missing, as the
/// program's own logs are (--log, --errors): without blocking, so that a
/// FIFO there never holds the start, and kept only when it is a regular
/// file, a terminal or the null device. Writes to the descriptor then block as usual; it is
/// closed on exec. Returns it, or -1 with errno set: ENODEV for anything
/// else at the name (a FIFO, a device, a socket), or what open(2) said.
/// Safe in a signal handler.
int data_file_open_append(const char* path, mode_t mode);

/// Why data_file_open_append failed, in a few words: "not a regular file
/// or a terminal" for ENODEV, strerror otherwise.
const char* data_file_append_error(int err);

/// Reads from `fd` into `bytes` (replacing them) until the end or `cap`
/// bytes. `more` says whether the file goes on past the cap. Returns 0, or
/// the errno of a failed read, with what was read before it kept.
int data_file_read(int fd, size_t cap, std::vector<uint8_t>& bytes, bool& more);

/// data_file_open as a stdio stream for reading, or nullptr with errno set.
std::FILE* data_file_fopen(const char* path);

/// Flushes the entries of the folder open as `dfd`, so that a rename or a
/// new file there survives a crash. A file system that cannot sync a
/// folder is no error. Returns 0, or an errno.
int data_file_sync_folder(int dfd);

/// Puts `text` in the folder open as `dfd` as `name`, all or nothing:
/// written to `temp` (never through a link), flushed, renamed over `name`,
/// and the folder flushed. Returns 0, or an errno with nothing left at
/// `temp`.
int data_file_replace_at(int dfd, const char* temp, const char* name, const std::string& text);

/// Why a data file did not open, in a few words: "not a regular file" for
/// ENODEV, as data_file_open gives it, strerror otherwise.
const char* data_file_error(int err);

/// The file `path` ends at after following symbolic links (it need not
/// exist), a relative link taken from the folder it sits in. Returns 0, or
/// an errno (ELOOP past 40 links).
int data_file_resolve(const std::string& path, std::string& target);
