// A canvas drawn as a PC's VGA adapter drew text mode: each cell a glyph
// of the font in its foreground colour on its background colour.
#pragma once

#include <cstdint>

#include "console/palette.h"
#include "pictures/canvas.h"
#include "pictures/png.h"
#include "pictures/psf_font.h"

/// The canvas in `font`, 80 glyphs wide. A blinking cell is drawn in its
/// visible phase.
Image picture_of_canvas(const Canvas& canvas, const PsfFont& font);
