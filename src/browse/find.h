// Finding a board on the list by part of its name: a prompt on row 25,
// and a search that moves the arrow rather than filtering the list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "browse/list_state.h"

/// A CP437 byte as find compares it: ASCII letters and CP437's accented
/// letters that have both cases (Ç ü é ä å æ ö ñ and their pairs) in
/// lower case; every other byte as it is.
uint8_t find_fold(uint8_t ch);

/// True when the CP437 `name` contains `text`, letters of either case.
/// An empty text is found in every name.
bool find_name_contains(const std::string& name, const std::string& text);

/// The position in `matches` (record numbers in list order) of the first
/// board after position `from` whose name contains `text`, wrapping round
/// so that the board at `from` itself is tried last; -1 when none.
int find_next(const std::vector<int>& matches, int from, const std::string& text);

/// The prompt "Find: " on row 25, then the search from position `from`.
/// An empty line repeats the last search (kept in g_list). Returns the
/// position found, or -1 when left with Esc, with an empty line and no
/// search before, or when no name matched; in that last case a light-red
/// note stands on row 25 and `note_shown` is set, for the caller to clear
/// row 25 after the next key.
int find_prompt(const std::vector<int>& matches, int from, bool& note_shown);
