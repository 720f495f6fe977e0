// The directory of boards: the record layout of the file `init`, loading
// and saving it, and the filter that decides which boards the list shows.
//
// The file `init`, little-endian, with no signature, version or trailer:
//
//   offset  size        content
//   0       2           count: signed 16-bit, the number of records
//   2       47 x count  the records, in order
//
// A record, 47 bytes:
//
//   0-34    name: CP437 bytes ended by a zero byte; at most 34 characters.
//           Bytes after the zero mean nothing, but are kept as they are.
//   35-38   page0_mask: categories of selection page 0 (select.0)
//   39-42   page1_mask: categories of selection page 1 (select.1)
//   43-46   group_mask: six attribute groups; no screen edits them
//
// A record's number is its 0-based position; it also names the board's
// advertisement file ("file%04i"), so the order of records matters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "directory/directory_files.h"

inline constexpr size_t kRecordSize = 47;
inline constexpr size_t kNameField = 35;  ///< name bytes, terminating zero included
inline constexpr size_t kNameMax = 34;    ///< characters a name can hold

struct AttributeBlock {
    uint32_t page0_mask = 0;
    uint32_t page1_mask = 0;
    uint32_t group_mask = 0;
    bool operator==(const AttributeBlock&) const = default;
};

/// The user's current choice of categories.
using Selection = AttributeBlock;

struct BbsRecord {
    uint8_t name[kNameField] = {};  ///< the file's bytes, as they are
    AttributeBlock attributes;
    /// The same 47 bytes in the file: the name's bytes after its zero too.
    bool operator==(const BbsRecord&) const = default;
};

struct Directory {
    std::vector<BbsRecord> records;  ///< in file order; count is records.size()
    /// The file was damaged when loaded (see DirectoryLoad): the next save
    /// first keeps the file as it was beside it.
    bool damaged = false;
};

/// The name: bytes up to the first zero, at most 34 of them.
std::string record_name(const BbsRecord& r);

/// Stores `name` (at most 34 bytes are taken), zero-padded to byte 34.
void record_set_name(BbsRecord& r, std::string_view name);

/// The record's 47 bytes as they stand in the file.
void record_encode(const BbsRecord& r, uint8_t out[kRecordSize]);
BbsRecord record_decode(const uint8_t in[kRecordSize]);

/// True when record `r` is to be listed for the choice `s`: nothing chosen
/// on either page, or a category shared on page 0 or page 1; and every
/// attribute group chosen in s.group_mask met by at least one bit.
bool record_matches(const BbsRecord& r, const Selection& s);

enum class LoadStatus {
    kOk,
    kMissing,  ///< the file does not open
    kDamaged,  ///< loaded what whole records there were; `problem` says what was wrong
};

struct DirectoryLoad {
    LoadStatus status = LoadStatus::kOk;
    std::string problem;  ///< for kMissing and kDamaged, one line
};

/// Reads the directory file at `path` into `dir`, replacing what it held.
/// A file shorter than two bytes, with a negative count, or of a length
/// other than 2 + 47 x count is damaged: every whole record there is loaded
/// (up to the count when it is positive, at most kMaxRecords) and
/// dir.damaged is set. A file that does not open, or fails to read before
/// its first byte, is kMissing and leaves `dir` empty; one that fails to
/// read later is kDamaged with what was read.
DirectoryLoad directory_read(const std::string& path, Directory& dir);

/// Writes `dir` to `path` so that a crash, a kill or a full disk never
/// leaves a half-written file: a temporary file in the same folder (journal.h), every
/// write checked, flushed to disk, then renamed over `path` (a symbolic
/// link is saved to its target; the old file's permission bits are kept).
/// A file the user could not write (by the effective ids) is refused with
/// the reason "Permission denied", as is one on a read-only file system.
/// When dir.damaged, the old file is first copied beside it (path.bak, or
/// path.bak.1, ... never overwriting one) and dir.damaged cleared.
/// Returns "" on success, or the reason it failed (short, e.g. "write: No
/// space left on device"), in which case `path` is as it was and no
/// temporary file or new backup is left. Once the new file is renamed into
/// place the save has happened: a failure to flush the folder after that is
/// not reported. More than kMaxRecords records are refused.
std::string directory_write(const std::string& path, Directory& dir);

/// The name the backup of a damaged `path` will take when it is next saved:
/// the first of path.bak, path.bak.1, ... that does not exist now.
std::string directory_backup_name(const std::string& path);

/// For tests only: when set, directory_write calls it before each step of a
/// save, in order "backup" (only when dir.damaged and the file exists),
/// "temp file", "write", "chmod", "sync", "close", "rename", "folder sync".
/// A non-zero errno it returns fails that step as if the system had; it may
/// also end the process there to play a crash.
extern int (*directory_save_step)(const char* step);
