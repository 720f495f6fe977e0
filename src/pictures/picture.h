// A canvas drawn as a PC's VGA adapter drew text mode: each cell a glyph
// of the font in its foreground colour on its background colour.
#pragma once

#include <cstdint>

#include "pictures/canvas.h"
#include "pictures/png.h"
#include "pictures/psf_font.h"

/// The sixteen colours of the PC text palette as 0xRRGGBB, as the VGA
/// adapter's default palette shows them (brown, not dark yellow).
inline constexpr uint32_t kPcRgb[16] = {
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
};

/// The canvas in `font`, 80 glyphs wide. A blinking cell is drawn in its
/// visible phase.
Image canvas_picture(const Canvas& canvas, const PsfFont& font);
