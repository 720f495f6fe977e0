// The journal of changes in progress: what lets a change of several files
// survive a kill at any instant. It owns the records of deletes and imports
// under way, the temporary names every file is written under before it is
// renamed into place, the sweep of temporaries a kill left, and the syncs
// that put each step on disk before the next. Only the directory's own
// code uses it (directory/change.h, directory/store.h); nothing above the
// directory sees these files.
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
//
// The import record `.dialboard.import`, text, one item a line:
//
//   dialboard import      the record's own heading
//   FIRST                 the number of the first board added (init's count before)
//   COUNT                 how many boards are added
//   end                   written last: a record without it is damaged
//
// It is written whole before the first advertisement of the boards added,
// and removed once `init` holds them.
//
// Temporary files are named
//
//   .dialboard-temp.NAME.XXXXXX   NAME the file it will become (init,
//                                 file0003), XXXXXX mkstemp's six letters
//                                 or digits
//
// a hidden name no SysOp would choose for a file of their own
// (file0003.backup and file0003.AbC123 are theirs, and stay).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/strings.h"
#include "directory/directory_files.h"

// ---- the folder and the signals ----------------------------------------

/// The folder of `init`, open as a descriptor: the advertisements and the
/// records live there, and the *at() calls on it need no path lookups of
/// their own.
struct Folder {
    int fd = -1;
    explicit Folder(const std::string& init_path)
        : fd(open(folder_of(init_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~Folder() {
        if (fd >= 0) close(fd);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
};

/// Holds SIGTERM, SIGHUP, SIGINT and SIGQUIT while it lives, so that a kill
/// cannot leave the files half changed: it ends the program after the
/// change, through the usual handlers that put the terminal back.
struct SignalHold {
    sigset_t old;
    SignalHold() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &old);
    }
    ~SignalHold() { sigprocmask(SIG_SETMASK, &old, nullptr); }
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;
};

// ---- temporary names and the sweep -------------------------------------

inline constexpr std::string_view kTempPrefix = ".dialboard-temp.";

/// Makes a new temporary file for what will become `path`, in the same
/// folder (a rename never crosses file systems), readable by its owner
/// alone and closed on exec. Returns its descriptor with its path in
/// `temp`, or -1 with errno set and `temp` empty.
int journal_temp_make(const std::string& path, std::string& temp);

/// True when `name` (a file name, no folder) is one journal_temp_make gives.
bool journal_temp_is_ours(std::string_view name);

/// Removes the temporary files of ours that killed writes left in the
/// folder of `init_path` and, when it is a link to another folder, in its
/// target's: regular files named as journal_temp_is_ours says, nothing
/// else. Call under the folder's exclusive lock. Returns how many it removed.
int journal_sweep(const std::string& init_path);

// ---- syncs and renames -------------------------------------------------

/// Flushes the folder's entries (names made, renamed, removed) to disk.
/// Returns 0 or an errno.
int journal_sync_folder(int dfd);

/// Flushes the whole file system of the folder of `init_path`: one sync for
/// many files written unsynced (an import's advertisements) before `init`
/// names them. Returns 0 or an errno.
int journal_sync_files(const std::string& init_path);

/// Renames `from` to `to` in the folder, never replacing a file there
/// (EEXIST then). Returns 0 or an errno.
int journal_rename_keeping(int dfd, const std::string& from, const std::string& to);

// ---- the delete record -------------------------------------------------

struct DeleteRecord {
    int index = 0;
    int count = 0;
    std::string aside;      ///< empty: the deleted board had no advertisement
    std::vector<char> has;  ///< per board before the delete: it had an advertisement
};

/// What stands at the record's name: none, a whole record, or one that is
/// damaged or does not read (`problem` says how, in a few words).
struct DeleteRecordRead {
    bool present = false;
    std::string problem;
    DeleteRecord record;
};

/// Reads the folder's delete record, never following a link and never
/// reading more than any record written.
DeleteRecordRead journal_delete_read(int dfd);

/// Writes the record whole and flushes it and its name: it must be on disk
/// before init is replaced. Returns 0, or an errno.
int journal_delete_write(int dfd, const DeleteRecord& r);

/// Removes the record (and a part-written one a kill left), flushed.
void journal_delete_clear(int dfd);

/// The message for a record that cannot be used: its name first, then
/// what is wrong (`problem`) and what the SysOp is to do. One line.
std::string journal_delete_refusal(const std::string& problem);

/// True when `message` is a refusal journal_delete_refusal made.
bool journal_delete_refused(const std::string& message);

/// Which of the first `count` boards have an advertisement, from one pass
/// over the folder.
std::vector<char> journal_advertisements_present(int dfd, int count);

/// The first of file.deleted, file.deleted.1, ... that is not taken.
std::string journal_aside_name(int dfd, const std::string& file);

/// Moves the deleted board's advertisement aside and every later board's
/// down one number, then removes the record: the renames are on disk
/// before it goes. Safe to run again after a crash at any point. Returns
/// renames that failed, or "".
std::string journal_delete_finish(int dfd, const DeleteRecord& r);

/// Where each of the r.count - 1 boards' advertisements is now, while the
/// delete `r` waits to be completed: the same steps journal_delete_finish
/// takes, played on names alone. "" for a board without one.
std::vector<std::string> journal_delete_places(int dfd, const DeleteRecord& r);

/// The copies of deleted advertisements in the folder of `init_path`
/// (regular files fileNNNN.deleted and fileNNNN.deleted.K), newest first.
std::vector<std::string> journal_deleted_copies(const std::string& init_path);

/// Removes all but the newest `keep` copies of deleted advertisements; the
/// one `made` now counts as the newest whatever its time says.
void journal_keep_deleted(int dfd, const std::string& init_path, int keep, const std::string& made);

/// For tests only: called before each step of a delete, in order "record",
/// "save", "aside", "rename" (before each advertisement rename), "unrecord";
/// it may end the process there to play a crash.
extern void (*journal_delete_step)(const char* step);

// ---- the import record -------------------------------------------------

/// Records that boards FIRST..FIRST+COUNT-1 are being added beside
/// `init_path`, flushed to disk. Returns 0 or an errno.
int journal_import_write(const std::string& init_path, int first, int count);

/// Removes the record once the import is over, flushed. Returns 0 or an errno.
int journal_import_remove(const std::string& init_path);

/// True when a record is there: an import was cut short.
bool journal_import_present(const std::string& init_path);

/// Puts right an import that a crash cut short, if the record says there
/// is one, init holding `boards` boards now (0 when it is not there, -1
/// when it is there and does not read): when init was not saved, the
/// advertisements it made are taken back. Call under the exclusive lock.
/// Returns what could not be put right, or "" (a damaged record is kept
/// and named).
std::string journal_import_recover(const std::string& init_path, int boards);
