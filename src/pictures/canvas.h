// A canvas: rows of cells as the screen model holds them, as many as a
// text needs. An advertisement taller than the screen scrolls on the
// console; on a canvas it is kept whole, the rows that scrolled away above
// the screen's last picture.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "console/screen.h"

using CanvasRow = std::array<Cell, kScreenCols>;

struct Canvas {
    std::vector<CanvasRow> rows;
};

/// The 25 rows of `screen`.
Canvas canvas_of_screen(const Screen& screen);

/// A board's advertisement file drawn as the program shows it (from row 2
/// of a screen cleared in light grey on black, through the ANSI
/// interpreter), rows that scroll off kept, the blank rows at the end
/// dropped. False, `canvas` empty, when the file does not open or is no
/// regular file.
bool canvas_of_advertisement(const std::string& file, Canvas& canvas);
