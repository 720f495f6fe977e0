// What the list keeps between its visits: where its arrow stands, the
// last search and whether it hides the boards that do not answer. One
// struct, so that a test starts afresh with `g_list = ListState{}`.
#pragma once

#include <string>

struct ListState {
    int cursor_slot = 0;    ///< the list's arrow, 0-23, kept between visits
    int previous_slot = 0;  ///< where the list's arrow was last drawn
    std::string last_find;  ///< the last search, for `/` and an empty line
    bool hiding = false;    ///< `n`: the boards that do not answer are left out
};

inline ListState g_list;
