// The store: the one face of the directory for everything above it. It
// knows where the directory lies and which version of `init` the program's
// Directory (g_directory, directory/directory_state.h) was read from; it
// opens the directory (completing or taking back a change a killed copy
// left), follows changes other copies make, adds, edits and deletes boards,
// commits imports (directory/store_import.h), hands out a board's
// advertisement, and reads the whole directory as one version of it for
// the tools.
//
// Several copies of the program may share the folder. The store takes and
// gives up the folder's lock itself, around each operation alone: no code
// above the directory holds a lock, and no lock is ever held while the
// program waits for a key.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "directory/board_status.h"
#include "directory/directory.h"
#include "directory/directory_files.h"

// ---- where the directory lies -----------------------------------------

/// Makes `folder` the directory's folder ("" or "." for the current one).
/// Returns "" or why it cannot be used (it is not a folder we can enter).
std::string store_use_folder(const std::string& folder);

/// The directory's folder, as given ("." when none was).
const std::string& store_folder();

/// The path of the directory's file `name` (directory/directory_files.h,
/// an advertisement's name): the name itself in the current folder.
std::string store_path(std::string_view name);

/// Forgets the folder, the version read and the waits' hooks: the store as
/// the program starts. For tests.
void store_reset();

/// How the user is told that another copy holds the directory and we wait
/// (called once a wait has lasted a moment), and what watches meanwhile
/// (called over and over with a timeout in milliseconds: a session watches
/// the caller's line, so that a hang-up is let go at once). Either may be null.
void store_on_wait(void (*notice)(), void (*watch)(int timeout_ms));

// ---- a session's directory --------------------------------------------

struct StoreOpen {
    enum Status {
        kOk,
        kMissing,  ///< init does not open: `problem` says why
        kDamaged,  ///< loaded what whole records there were; `problem` says what was wrong
        kRefused,  ///< a record of a change in progress cannot be trusted: `problem`
    } status = kOk;
    std::string problem;
    /// What opening put right and could not finish (renames that failed),
    /// or "".
    std::string trouble;
};

/// Callers may browse but never change the directory: the store then
/// writes nothing, not even a lock file. Set before store_open.
void store_set_read_only(bool read_only);

/// True when the directory is to be read only (callers' sessions).
bool store_read_only();

/// Opens the directory in the store's folder into g_directory.directory.
/// A copy that may change it (not read only) first completes, under the
/// exclusive lock, a delete a killed copy left, takes back a cut-short
/// import and sweeps our temporaries; one that only reads changes nothing,
/// but refuses a delete record it cannot trust as well.
StoreOpen store_open();

/// The name the backup of a damaged init will take at the next save.
std::string store_backup_name();

/// Reloads g_directory.directory when another copy changed init since it
/// was read. Returns true when it reloaded. Cheap when nothing changed.
bool store_refresh();

/// Why the user cannot change the directory now ("" when they can): the
/// folder, the lock file or init not writable by the effective ids.
std::string store_write_refusal();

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

/// Adds, edits or deletes a board on init as it is now, under the
/// exclusive lock: an edit or delete only when the board the user chose is
/// still where it was. Afterwards g_directory.directory is what init holds,
/// whatever the outcome.
ChangeResult store_change(const DirectoryChange& change);

/// Saves g_directory.directory as it is to init. Returns "" or why not
/// (init as it was then).
std::string store_save();

/// Closes a FILE* it owns.
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};

/// A board's advertisement as the store hands it out.
struct StoreAdvertisement {
    enum Kind {
        kShown,  ///< `file` is open on it
        kNone,   ///< the board has none (yet)
        kGone,   ///< the board is no longer in the directory
    } kind = kNone;
    int record = -1;   ///< the board's number now (another copy may have moved it)
    std::string name;  ///< the advertisement's file name, for messages
    std::unique_ptr<std::FILE, FileCloser> file;
};

/// The advertisement of the board the user chose (`chosen`, at `record`
/// when they chose it), opened under the shared lock, so that no delete
/// renames the files meanwhile, and looked up afresh when another copy
/// changed init since. The lock is given up before it returns: the file
/// open is the board's whatever happens to the names afterwards.
StoreAdvertisement store_advertisement(int record, const BbsRecord& chosen);

/// The contact data a board's advertisement carries (its SAUCE record's
/// fields, advertisement_info), as the store hands it out.
struct StoreContact {
    int record = -1;  ///< the board's number now; -1: it is no longer in the directory
    std::map<std::string, std::string> contact;  ///< empty: none
};

/// The contact data of the board the user chose (`chosen`, at `record`
/// when they chose it), read under the shared lock as store_advertisement
/// reads the file.
StoreContact store_contact(int record, const BbsRecord& chosen);

/// What writing a board's advertisement came to.
struct AdvertisementWrite {
    enum Status {
        kWritten,
        kChangedElsewhere,  ///< the board moved or went meanwhile; nothing written
        kExists,            ///< the board has one already (made meanwhile); kept
        kFailed,            ///< `error` is the errno
    } status = kWritten;
    int error = 0;
    int record = -1;   ///< the board's number now
    std::string name;  ///< the file's name
};

/// Writes `bytes` as the advertisement of the board `chosen` at `record`,
/// which has none, under the exclusive lock: never over a file another
/// copy made meanwhile, never for a board that moved.
AdvertisementWrite store_write_advertisement(int record, const BbsRecord& chosen,
                                             std::string_view bytes);

// ---- the directory read whole, for the tools ---------------------------

/// Where each board's advertisement is, while a delete a killed copy left
/// waits to be completed: board i's file may then still carry its number
/// from before the delete.
struct AdvertisementPlaces {
    std::string problem;             ///< a delete record that cannot be trusted, or ""
    bool pending = false;            ///< a delete waits to be completed
    std::vector<std::string> files;  ///< pending: each board's file, "" for none

    /// Board `record`'s advertisement file: advertisement_file() unless a
    /// delete is pending; "" when the board has none.
    std::string file(int record) const;
};

/// One version of the directory, read under the shared lock.
struct DirectorySnapshot {
    DirectoryLoad load;           ///< how init read; kMissing: nothing else is filled in
    Directory directory;          ///< the boards
    AdvertisementPlaces places;   ///< where each board's advertisement is
    bool import_pending = false;  ///< an import was cut short: its record is there
    bool waited = false;          ///< another copy held the directory, and was waited for

    /// Board `record`'s advertisement file now ("" when it has none): a
    /// name of the directory, for store_path.
    std::string advertisement(int record) const { return places.file(record); }
};

/// Reads init, where each board's advertisement is and the records of
/// changes in progress under the folder's shared lock, waiting for a copy
/// that is changing the directory, and calls `use` with them while the
/// lock is held, so that the advertisements it reads are the ones the
/// snapshot pairs with the boards. A reader beside an import or a delete
/// sees the directory as it was before it or as it is after it, never
/// between. Makes no file: without a lock file no copy has changed the
/// directory yet, and the reading is done again should one start
/// meanwhile. Never wait for a key in `use`.
void store_read(const std::function<void(const DirectorySnapshot&)>& use);

/// The copies of deleted advertisements in the folder, newest first.
std::vector<std::string> store_deleted_copies();

// ---- the probe's findings ----------------------------------------------

/// The status file (kBoardStatusName) as it is now, into `status`, with
/// `problem` saying what is wrong when it is not whole. It is only ever
/// replaced whole, so it is read without the lock.
BoardStatusRead store_read_status(BoardStatus& status, std::string& problem);

/// What merging findings into the status file came to.
struct StatusUpdate {
    BoardStatus before;  ///< the file as it was when merged into
    BoardStatus after;   ///< as it is written
    std::string error;   ///< the file could not be written: nothing of the update is kept
    std::string note;    ///< a damaged file was set aside
};

/// Merges into the status file as it is now, under the directory's
/// exclusive lock: `update` changes a copy of what the file holds, which is
/// then written whole through a temporary name, so that a probe killed at
/// any instant leaves the old file and two at once each merge into what
/// the other wrote. A damaged file is kept whole beside it (.bad, .bad.1,
/// ...) and the lines before the damage carry on; a FIFO or a folder at
/// the name is the SysOp's, never replaced (`error` then).
StatusUpdate store_update_status(const std::function<void(BoardStatus&)>& update);

// ---- the probe's findings on the screens ---------------------------------

/// What the screens show beside each board of g_directory.directory, by
/// record number: empty when the folder has no status file (no board was
/// probed), so that nothing of it is read. Each board's address comes from
/// its advertisement's SAUCE record, read under the shared lock; that is
/// done once per version of init, of the status file and of the folder's
/// names (an import that makes an advertisement again renames it in), not
/// at every draw. Reloads g_directory.directory first when another copy
/// changed init.
const std::vector<BoardMark>& store_board_marks();

/// The status file's entry for board `record` of g_directory.directory, as
/// store_board_marks reads them; none when the board's address has none,
/// or there is no status file.
std::optional<BoardStatusEntry> store_board_status(int record);
