// PC console fonts in the PSF format (version 1 or 2, gzip-compressed or
// not), as Linux consoles load them: a bitmap for each glyph and, in most,
// a table of the Unicode characters each glyph draws.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct PsfFont {
    int width = 0;   ///< pixels; rows of a glyph are (width + 7) / 8 bytes each
    int height = 0;  ///< pixels
    int glyph_count = 0;
    std::vector<uint8_t> bitmaps;  ///< glyph_count glyphs, row by row, high bit leftmost
    std::unordered_map<char32_t, int> glyph_of;  ///< from the Unicode table; empty without one
};

/// Reads a PSF font from `path` (gzip or plain). Returns "" or why it
/// cannot be used.
std::string psf_load(const std::string& path, PsfFont& font);

/// Reads a PSF font from its bytes (already uncompressed).
std::string psf_parse(const std::vector<uint8_t>& bytes, PsfFont& font);

/// The bitmap of the glyph that draws CP437 byte `ch`: found through the
/// Unicode table, or glyph `ch` itself in a font without one or without
/// that character.
const uint8_t* psf_glyph_cp437(const PsfFont& font, uint8_t ch);
