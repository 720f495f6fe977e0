// An import as one change of the directory: under the folder's exclusive
// lock, from reading init to the last file written, the store lets the
// import plan its boards on the directory as it is (the plan itself is the
// tools' own, tools/import_plan.h), writes their advertisements and init,
// and deletes the boards the plan prunes through the crash-safe delete.
//
// The commit is recorded (directory/journal.h) so that a copy killed while
// writing the advertisements of the boards it adds leaves nothing another
// board would show: the next start takes it back. Termination signals are
// held meanwhile. The updated boards' advertisements are written aside
// first and put in place only once all are whole, each by one rename.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "directory/directory.h"
#include "directory/store.h"

/// A board the import adds.
struct PlannedBoard {
    int line = 0;  ///< where the row is in the file read
    BbsRecord record;
    std::string copy_from;                      ///< the advertisement to copy; "" to make one
    std::map<std::string, std::string> fields;  ///< what a made advertisement shows
};

/// A board of the directory that a row names again, and what changes.
struct PlannedUpdate {
    int line = 0;
    size_t index = 0;  ///< its number in the directory
    BbsRecord record;  ///< as it is to be: its categories replaced when the row gives some
    bool record_changed = false;
    /// Make its advertisement again from `fields`: replacing the one there
    /// when `replace`, else where it had none.
    bool write_ad = false;
    bool replace = false;
    std::map<std::string, std::string> fields;
};

/// What the import's plan decides, under the lock, of the directory as it is.
struct ImportDecision {
    bool write = false;  ///< false: nothing is written (faults, a dry run)
    size_t first = 0;    ///< the number of the first board added
    std::vector<PlannedBoard> boards;
    std::vector<PlannedUpdate> updates;
    /// Boards to delete once the boards are written, by their numbers in
    /// the directory the plan saw (none of them updated).
    std::vector<size_t> prune;
    int keep_deleted = -1;  ///< for the deletes, as DirectoryChange's
};

/// A board the import pruned, or tried to.
struct PrunedBoard {
    BbsRecord record;
    ChangeResult result;  ///< kChangedElsewhere: kept, a directory holds one board at least
};

struct ImportOutcome {
    enum Status {
        kDone,         ///< what the plan decided was done (perhaps nothing)
        kNoLock,       ///< the lock cannot be had: `problem` says why
        kUnrecovered,  ///< a change a killed copy left cannot be put right: `problem`
        kHalfDone,     ///< a dry run meets a change a killed copy left: it cannot say
        kDamaged,      ///< init is damaged: `problem`
        kUnreadable,   ///< init is there but does not read: `problem`
        kNotWritten,   ///< the boards could not be written: `problem`; nothing is left of it
    } status = kDone;
    std::string problem;
    int made = 0;       ///< advertisements generated
    int copied = 0;     ///< advertisements copied
    int rewritten = 0;  ///< advertisements of boards updated
    /// Done, but these advertisements of boards updated are as they were.
    std::vector<std::string> problems;
    std::vector<PrunedBoard> pruned;  ///< in the order deleted: from the last
    bool changed = false;             ///< the directory changed
};

/// Runs an import: takes the exclusive lock (the shared one, and no lock
/// file made, for a `dry_run`), puts right what a killed copy left, reads
/// init (a missing one is an empty directory), calls `plan` with the
/// directory as it is, and writes what it decides. An import that changes
/// nothing leaves the folder as it found it (a lock file it made goes).
ImportOutcome store_import(bool dry_run,
                           const std::function<ImportDecision(const Directory&)>& plan);
