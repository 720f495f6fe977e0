// Changing a directory that other copies of the program may share: each
// add, edit or delete is applied under the folder's exclusive lock to
// `init` as it is now, a delete renames the advertisement files with it
// and is recorded so that a crash part-way is completed at the next start,
// and views check cheaply whether `init` changed under them.
//
// The delete record `.dialboard.delete`, text, one item a line:
//
//   dialboard delete      the record's own heading
//   INDEX                 the record number deleted
//   COUNT                 the number of boards before the delete
//   ASIDE                 where fileINDEX goes aside, or "-" when it had none
//   HAS                   COUNT characters '0' or '1': board i had an advertisement
//   end                   the record's last line
//
// It is written whole to a temporary name, flushed and renamed into place
// before `init` is replaced, and removed after the last rename.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "directory/directory.h"

inline constexpr const char* kDeleteRecordName = ".dialboard.delete";

/// What identifies one version of `init`: a save replaces the file, so a
/// new inode, size or modification time means another copy changed it.
struct DirectoryStamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t mtime_sec = 0;
    int64_t mtime_nsec = 0;
    bool operator==(const DirectoryStamp&) const = default;
};

/// The stamp of `init_path` (following links) as it is now.
DirectoryStamp directory_stamp(const std::string& init_path);

/// True when `init_path` is no longer the file `loaded` was taken of. One
/// stat(2); cheap enough to call before every list draw.
bool directory_changed_on_disk(const std::string& init_path, const DirectoryStamp& loaded);

/// Re-reads `init_path` into `dir` under the shared lock when it changed
/// since `stamp`, and updates `stamp`. Returns true when it reloaded. A file
/// that no longer reads leaves `dir` and `stamp` as they were. `create`:
/// as for dir_lock.
bool directory_reload_if_changed(const std::string& init_path, Directory& dir,
                                 DirectoryStamp& stamp, const std::function<void()>& waiting,
                                 bool create = true);

enum class ChangeKind { kAdd, kEdit, kDelete };

/// How many copies of deleted advertisements (fileNNNN.deleted[.K]) a
/// delete leaves in the folder unless the site says otherwise: the newest.
inline constexpr int kKeepDeletedDefault = 100;

struct DirectoryChange {
    ChangeKind kind = ChangeKind::kAdd;
    int index = -1;    ///< edit and delete: the record's number when the user chose it
    BbsRecord chosen;  ///< edit and delete: the record as the user saw it
    BbsRecord record;  ///< add and edit: the record to store
    /// delete: the copies of deleted advertisements kept, the newest, the
    /// one it puts aside among them; -1 for kKeepDeletedDefault.
    int keep_deleted = -1;
};

enum class ChangeStatus {
    kDone,
    kChangedElsewhere,  ///< the chosen record is no longer where it was; nothing written
    kFailed,            ///< `reason` says why; `init` is as it was
};

struct ChangeResult {
    ChangeStatus status = ChangeStatus::kDone;
    std::string reason;          ///< kFailed: short, e.g. "Permission denied"
    std::string rename_problem;  ///< kDone delete: advertisement renames that failed, or ""
};

/// Applies `change` to `init_path` as it is on disk now, under the folder's
/// exclusive lock (`waiting` is called when another copy makes us wait)
/// with termination signals held until the change is over. An add is
/// appended to the fresh contents; an edit or delete is applied only when
/// record `index` still holds the 47 bytes of `chosen`. Afterwards `dir`
/// and `stamp` hold what `init` holds, whatever the outcome (unless `init`
/// no longer reads). A delete renames later boards' advertisements down one
/// number and puts the deleted board's aside as fileNNNN.deleted (or
/// .deleted.1, ...), recorded in the delete record meanwhile, its time the
/// delete's; then only the newest change.keep_deleted such copies stay.
ChangeResult directory_change(const std::string& init_path, Directory& dir, DirectoryStamp& stamp,
                              const DirectoryChange& change, const std::function<void()>& waiting);

/// directory_change for a caller that holds the exclusive lock already.
ChangeResult directory_change_held(const std::string& init_path, Directory& dir,
                                   DirectoryStamp& stamp, const DirectoryChange& change);

/// Completes a delete that a crash interrupted, if the delete record says
/// there is one; the renames are safe to repeat. Removes the temporary
/// files killed writes left (temp_file_sweep) and takes back an import cut
/// short first (import_recover). Call under the exclusive lock. Returns
/// renames that failed, a kept import record's trouble, or "". A delete
/// record that is damaged or does not read (or does not fit init) is kept
/// and nothing is renamed; the message then starts with the record's name
/// and says what is wrong.
std::string directory_recover(const std::string& init_path);

/// True when `problem`, from directory_recover, is a record refused.
bool delete_record_refused(const std::string& problem);

/// What is wrong with the delete record, as directory_recover would say it,
/// or "" when there is none or it is whole. Reads only.
std::string delete_record_problem(const std::string& init_path);

/// Where each board's advertisement is now. While a delete a killed copy
/// left waits to be completed, board i's file may still carry its number
/// from before the delete; this is worked out from the record and the
/// files there, without changing anything. Call under the folder's lock.
struct AdvertisementPlaces {
    std::string problem;             ///< as delete_record_problem
    bool pending = false;            ///< a delete waits to be completed
    std::vector<std::string> files;  ///< pending: each board's file, "" for none
};

/// `count`: the boards init holds, or -1 to read it.
AdvertisementPlaces advertisement_places(const std::string& init_path, int count);

/// Board `record`'s advertisement file by `places`: advertisement_file()
/// unless a delete is pending; "" when the board has none.
std::string advertisement_place(const AdvertisementPlaces& places, int record);

/// The copies of deleted advertisements in the folder of `init_path`
/// (regular files fileNNNN.deleted and fileNNNN.deleted.K), newest first.
std::vector<std::string> directory_deleted_copies(const std::string& init_path);

/// Why the user could not change the directory now ("" when they can): the
/// folder, the lock file or `init` itself not writable by the effective ids.
std::string directory_write_refusal(const std::string& init_path);

/// For tests only: called before each step of a delete, in order "record",
/// "save", "aside", "rename" (before each advertisement rename), "unrecord";
/// it may end the process there to play a crash.
extern void (*directory_delete_step)(const char* step);
