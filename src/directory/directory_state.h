// The directory the program works on, as the whole program shares it: the
// boards, the user's choice of categories and where they came from. One
// struct, so that a test starts afresh with `g_directory = DirectoryState{}`
// (the fixtures' fresh_program() resets it with the rest).
#pragma once

#include <string>

#include "directory/directory.h"
#include "directory/directory_change.h"

struct DirectoryState {
    Directory directory;
    Selection selection;  ///< the user's choice; all zero: every board listed
    std::string init_path = "init";
    bool read_only = false;  ///< callers may browse but never change the directory
    DirectoryStamp loaded;   ///< which version of `init` the directory was read from
};

inline DirectoryState g_directory;

/// The number of boards.
inline int directory_count() {
    return static_cast<int>(g_directory.directory.records.size());
}
