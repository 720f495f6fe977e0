// The values the whole program shares: the directory, the user's choice of
// categories and the list's arrow. They live in one struct, so that a test
// starts afresh with `g_program = Program{}`.
#pragma once

#include <string>

#include "directory/directory.h"
#include "directory/directory_change.h"

/// The texts that name the BBS running the program. Each install may set
/// its own; these are the ones the program has always shown.
struct SiteTexts {
    std::string maker = "Written by the Dialboard team for Quillhaven BBS";
    std::string bbs_name;  ///< "": Quillhaven BBS, as each screen has always put it
    std::string phone = "(614) 555-0182";
    std::string caller = "Version for callers - Read Only.";
};

struct Program {
    Directory directory;
    Selection selection;    ///< the user's choice; all zero: every board listed
    int cursor_slot = 0;    ///< the list's arrow, 0-23, kept between visits
    int previous_slot = 0;  ///< where the list's arrow was last drawn
    std::string init_path = "init";
    bool read_only = false;  ///< callers may browse but never change the directory
    SiteTexts texts;
    std::string last_find;  ///< the list's last search, for `/` and an empty line
    DirectoryStamp loaded;  ///< which version of `init` the directory was read from
};

inline Program g_program;

/// The number of boards.
inline int directory_count() {
    return static_cast<int>(g_program.directory.records.size());
}
