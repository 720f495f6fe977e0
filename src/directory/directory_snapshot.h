// Reading the directory as one version of it, for the readers that are not
// a session (the exports, the web page, --check): init, where each board's
// advertisement is while a delete waits to be completed, and the records
// of changes in progress, all read under the folder's shared lock. A
// reader beside an import or a delete sees the directory as it was before
// it or as it is after it, never between.
//
// The snapshot holds the lock while it lives, so that the advertisements
// it names can be read as they are paired: keep it for the reading alone,
// never across a wait for a key.
#pragma once

#include <functional>
#include <string>

#include "directory/dir_lock.h"
#include "directory/directory.h"
#include "directory/directory_change.h"

struct DirectorySnapshot {
    DirectoryLoad load;           ///< how init read; kMissing: nothing else is filled in
    Directory directory;          ///< the boards
    AdvertisementPlaces places;   ///< where each board's advertisement is
    bool import_pending = false;  ///< an import was cut short: its record is there
    bool waited = false;          ///< another copy held the directory, and was waited for
    DirLock lock;                 ///< held while the snapshot lives, when there is a lock file

    /// Board `record`'s advertisement file now ("" when it has none).
    std::string advertisement(int record) const { return advertisement_place(places, record); }
};

/// Reads the directory at `init_path` under the shared lock, waiting for a
/// copy that is changing it (`waiting` is called once, after a moment, so
/// the user can be told). Makes no file: without a lock file no copy has
/// changed the directory yet, and the reading is done again under the lock
/// should one start meanwhile.
DirectorySnapshot directory_snapshot(const std::string& init_path,
                                     const std::function<void()>& waiting = nullptr);
