// Code page 437, the PC's character set, and its Unicode equivalents.
//
// Board names and advertisements are CP437 bytes; a UTF-8 terminal shows
// them through this table, PC glyphs for the control codes included, so
// that smileys, arrows and box drawing look as they did on the PC.
#pragma once

#include <cstdint>
#include <string>

/// The UTF-8 text of the glyph for a CP437 byte (NUL shows as a blank,
/// 255 as a no-break space).
const char* cp437_utf8(uint8_t ch);

/// The CP437 byte for a Unicode code point, or -1 when CP437 has none.
/// Code points below 128 map to themselves; the PC glyphs of codes 1-31
/// and 127 map back to those codes.
int cp437_from_unicode(char32_t cp);

/// A byte string converted to UTF-8 glyph by glyph (for tests and captures).
std::string cp437_to_utf8(const std::string& bytes);
