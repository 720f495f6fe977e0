// The values the whole program shares: the directory, the user's choice of
// categories and the list's arrow. They live in one struct, so that a test
// starts afresh with `g_program = Program{}`.
//
// Also the program's own use of the directory file: loading it at start
// and saving it after each change, with what the user is told.
#pragma once

#include <string>

#include "directory/directory.h"
#include "directory/directory_change.h"

struct Program {
    Directory directory;
    Selection selection;    ///< the user's choice; all zero: every board listed
    int cursor_slot = 0;    ///< the list's arrow, 0-23, kept between visits
    int previous_slot = 0;  ///< where the list's arrow was last drawn
    std::string init_path = "init";
    bool read_only = false;  ///< callers may browse but never change the directory
    DirectoryStamp loaded;   ///< which version of `init` the directory was read from
};

inline Program g_program;

/// The number of boards.
inline int directory_count() {
    return static_cast<int>(g_program.directory.records.size());
}

/// Loads `init` into g_program.directory and returns the count. A missing
/// file ends the program (status 1) with its message on standard error; a
/// damaged one is loaded as far as it goes and the user is told so in red.
int load_directory();

/// Reloads the directory when another copy changed `init` since it was
/// read; the list and the advertisement view call it before they show
/// anything. Returns true when it reloaded.
bool refresh_directory();

/// Applies `change` to `init` as it is now (see directory_change) and tells
/// the user in light red when it could not be: a save that failed, or a
/// board changed or deleted on another node. Afterwards g_program.directory
/// is what `init` holds.
ChangeStatus change_directory(const DirectoryChange& change);

/// The reason the user cannot change the directory here, or "".
std::string editing_refusal();

/// Tells the user that another node holds the directory and we wait.
void show_waiting_notice();

/// Saves g_program.directory to `init`. When that fails the user is told
/// why in light red and a key is awaited; returns false, the file as it was.
bool save_directory();
