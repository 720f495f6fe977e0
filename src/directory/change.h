// Changing a directory that other copies of the program may share, on
// `init` as it is on disk now: each add, edit or delete is applied under the
// folder's exclusive lock, a delete renames the advertisement files with it
// and is recorded (directory/journal.h) so that a crash part-way is
// completed at the next start, and views check cheaply whether `init`
// changed under them. The store (directory/store.h) is this module's one
// user outside the directory; nothing above the directory includes it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "directory/directory.h"
#include "directory/store.h"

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
/// files killed writes left (journal_sweep) and takes back an import cut
/// short first (journal_import_recover). Call under the exclusive lock.
/// Returns renames that failed, a kept import record's trouble, or "". A
/// delete record that is damaged or does not read (or does not fit init)
/// is kept and nothing is renamed; the message is then a refusal
/// (journal_delete_refused) that says what is wrong.
std::string directory_recover(const std::string& init_path);

/// What is wrong with the delete record, as directory_recover would say it,
/// or "" when there is none or it is whole. Reads only.
std::string directory_delete_problem(const std::string& init_path);

/// Where each board's advertisement is now. While a delete a killed copy
/// left waits to be completed, board i's file may still carry its number
/// from before the delete; this is worked out from the record and the
/// files there, without changing anything. Call under the folder's lock.
/// `count`: the boards init holds, or -1 to read it.
AdvertisementPlaces advertisement_places(const std::string& init_path, int count);

/// Why the user could not change the directory now ("" when they can): the
/// folder, the lock file or `init` itself not writable by the effective ids.
std::string directory_write_refusal(const std::string& init_path);
