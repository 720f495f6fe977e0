// A selection page on screen: the page file (directory/page_file.h) drawn
// as the menu shows it, and the option masks of the page on show.
#pragma once

#include <cstdint>

#include "directory/page_file.h"

/// The option masks of the page on show: table.mask[row][column] for rows
/// 1-25 and columns 0 (left) and 1 (right); 0 where no option stands.
struct OptionTable {
    uint32_t mask[26][2] = {};
};

/// Draws page `page` (0 or 1) from its page file (select.0 or select.1 of
/// the directory) and fills `table`.
/// Returns 0 when drawn, whatever the file holds: an option row outside
/// 1-25, or a column or row too large for an int, skips its entry. Returns
/// -1 when the file does not open, after showing the missing-file screen
/// and waiting for one key.
int selection_page_load(int page, OptionTable& table);

/// True when the option at (column, row) shares a bit with the Selection's
/// mask of `page` (page0_mask or page1_mask); false for any other page.
bool option_selected(int column, int row, int page, const OptionTable& table);
