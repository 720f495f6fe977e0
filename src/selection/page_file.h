// The selection page files, select.0 and select.1: each lays out one page
// of the selection menu (free text anywhere on the screen) and declares its
// options, each a screen row, a column, a label and a 32-bit category mask.
//
// A page file is read in pieces of at most 38 characters, line end
// included, as three-line entries in three sections:
//
//   layout          from the start      column; row; text
//   left options    after a marker      row; mask; label
//   right options   after a second one  row; mask; label
//
// A marker is a line whose first 11 characters are "--options--", and is
// looked for only where an entry's first line is expected.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The option masks of the page on show: table.mask[row][column] for rows
/// 1-25 and columns 0 (left) and 1 (right); 0 where no option stands.
struct OptionTable {
    uint32_t mask[26][2] = {};
};

/// Draws page `page` (0 or 1) from "select.<page>" and fills `table`.
/// Returns 0 when drawn, whatever the file holds: an option row outside
/// 1-25, or a column or row too large for an int, skips its entry. Returns
/// -1 when the file does not open, after showing the missing-file screen
/// and waiting for one key.
int load_selection_page(int page, OptionTable& table);

/// True when the option at (column, row) shares a bit with the Selection's
/// mask of `page` (page0_mask or page1_mask); false for any other page.
bool option_selected(int column, int row, int page, const OptionTable& table);

/// A mask line: the decimal digits up to the first other character, modulo
/// 2^32; 0 when the line does not start with a digit.
uint32_t parse_mask(std::string_view line);

/// A column or row line: blanks, an optional sign, then decimal digits up
/// to the first other character; no digits is 0. Empty when the number
/// does not fit an int.
std::optional<int> page_parse_number(std::string_view line);
