// The advertisement screen's line of what the probe found: when the board
// last answered and the software its banner named, on row 24 beneath the
// art, after the mark the list shows beside the board.
#pragma once

#include <string>

#include "directory/board_status.h"

/// The row the line takes: the one above the prompt.
inline constexpr int kStatusLineRow = 24;

/// The line's text after the mark (CP437): "Last answered: 2026-03-01 20:14
/// UTC", "never (3 tries)" for a board that never did, then the software
/// when the banner named one, the whole at most 77 columns.
std::string status_line_text(const BoardStatusEntry& e);

/// Draws the line of board `record` of the directory (store_board_status)
/// on row 24 when the probe has tried the board and the art left the row
/// blank; else draws nothing.
void status_line_draw(int record);
