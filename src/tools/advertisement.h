// The advertisement made for an imported board that brings none of its
// own: a framed card in the colours of the bundled ones, from whatever
// the source knew of the board.
#pragma once

#include <map>
#include <string>

/// The advertisement's bytes (CP437 with ANSI colour escapes, CRLF line
/// ends): `name` (CP437) framed at the top, then one row per field of
/// `fields` that board_extra_fields names, in that order. Field values are
/// UTF-8; characters without a CP437 form show as '?', control codes as
/// blanks, and a value too long for its row is cut.
std::string advertisement_make(const std::string& name,
                               const std::map<std::string, std::string>& fields);
