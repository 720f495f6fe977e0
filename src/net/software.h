// The BBS software a board's banner names, from a table of the strings the
// best-known packages put on their first screens (and in their SSH version
// lines). A guess, for the list's readers: a board may say anything.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// The package named in `text` (lower-case ASCII letters, as the probe
/// keeps a board's screen text), or "" when the table knows none of it.
/// The entry first in the table wins: the more specific strings come first.
std::string software_in(std::string_view text);

/// The longest string of the table: text kept from one read to the next
/// this long finds a name that a read cut in two.
size_t software_longest();
