// The directory the program works on, as the whole program shares it: the
// boards and the user's choice of categories. Where they came from (the
// folder, the version of init read) is the store's (directory/store.h).
// One struct, so that a test starts afresh with
// `g_directory = DirectoryState{}` (the fixtures' fresh_program() resets it
// with the rest).
#pragma once

#include "directory/directory.h"

struct DirectoryState {
    Directory directory;
    Selection selection;  ///< the user's choice; all zero: every board listed
};

inline DirectoryState g_directory;

/// The number of boards.
inline int directory_count() {
    return static_cast<int>(g_directory.directory.records.size());
}
