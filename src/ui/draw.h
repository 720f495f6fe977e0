// Drawing that the screens share: centred lines, the light-red notices,
// and the arrow that marks the choice on the list and in the selection
// menu, with the cursor parked out of the way after it.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/palette.h"
#include "directory/board_status.h"

/// Writes `text` on `row`, starting in column 41 - length / 2.
void put_centered(int row, std::string_view text);

/// As put_centered, each byte drawn as its glyph: for texts from files.
void put_centered_glyphs(int row, std::string_view text);

/// Writes `text` in light red at (col, row), or centred on `row` when `col`
/// is 0. The colour is white afterwards, for what the screen writes next.
void put_notice(int col, int row, std::string_view text);

/// put_notice, then waits for a whole key: for the notices that end in
/// "Press any key."
void put_notice_wait(int col, int row, std::string_view text);

/// The column where the arrow stands in column `column` (0 left, 1 right)
/// of the two-column screens; the name or label starts three further on.
inline int draw_arrow_column(int column) {
    return column * 40 + 2;
}

/// Writes the arrow "-->" in `colour` at its place in `column` and `row`,
/// or blanks in its place when `shown` is false.
void put_arrow(int column, int row, PcColour colour, bool shown = true);

/// How a screen marks a board the probe tried: a CP437 glyph (the
/// renderer sends a UTF-8 terminal its Unicode form) in a colour of its
/// own, so that the marks differ in shape as well as in colour. A board
/// never tried has none: a blank, in no colour.
struct DrawMark {
    uint8_t glyph;  ///< 0 for none
    PcColour colour;
};

/// The mark of `mark`: answered a check mark (0xFB, U+221A) in light
/// green, failing a '?' in yellow, not answering an 'x' in light red.
DrawMark draw_mark(BoardMark mark);

/// Writes the glyph of `mark` at (col, row) in its colour on the current
/// background; writes nothing for a board never tried, so that the cell
/// keeps what the screen put there.
void put_board_mark(int col, int row, BoardMark mark);

/// Clears row 1 in `colour` (on the current background) and leaves the
/// cursor at (1,1), where it shows nothing: the screens' resting place.
void draw_park_cursor(PcColour colour);
