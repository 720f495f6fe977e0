// The selection page files, select.0 and select.1: each lays out one page
// of the selection menu (free text anywhere on the screen) and declares its
// options, each a screen row, a column, a label and a 32-bit category mask.
// This is the one reader of the format: the menu draws what it gives, and
// the SysOp tools check, export and import categories from it exactly as
// the program will see them.
//
// A page file is read in pieces of at most 38 characters, line end
// included, as three-line entries in three sections:
//
//   layout          from the start      column; row; text
//   left options    after a marker      row; mask; label
//   right options   after a second one  row; mask; label
//
// A marker is a line whose first 11 characters are "--options--", and is
// looked for only where an entry's first line is expected. An entry's
// lines past the end of the file are its last piece again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// A piece of free text and where it goes on the screen.
struct PageLayout {
    std::optional<int> column;  ///< empty when it does not fit an int
    std::optional<int> row;     ///< empty when it does not fit an int
    std::string text;           ///< CP437, as read: its line end kept
};

/// One option entry as the menu reads it.
struct PageOption {
    int page = 0;
    int column = 0;          ///< 0 left, 1 right
    std::optional<int> row;  ///< empty when the row does not fit an int
    uint32_t mask = 0;       ///< as the menu takes it (parse_mask)
    bool mask_plain = true;  ///< the mask line is decimal digits only, below 2^32
    std::string mask_text;   ///< the mask line, line end dropped
    std::string label;       ///< CP437, line end dropped
    std::string label_line;  ///< the label as read, its line end kept, as the menu writes it
    int line = 0;            ///< file line of the entry's first line
    bool on_screen() const { return row && *row >= 1 && *row <= 25; }
};

/// A line of 38 characters or more: read in several pieces.
struct PageLongLine {
    int line = 0;
    size_t length = 0;  ///< characters before its line end, CRs not counted
    /// File line where the entry broken by the extra piece starts; 0 when
    /// the file ends first.
    int broken_entry = 0;
};

struct PageFile {
    bool opened = false;
    std::string error;                     ///< why it did not open, when it did not
    std::vector<PageLayout> layout;        ///< in file order, all before the first marker
    std::vector<PageOption> options;       ///< in file order
    std::vector<PageLongLine> long_lines;  ///< in file order
    int marker_line[2] = {0, 0};           ///< lines of the first two markers; 0 when absent
};

/// Reads page `page` (0 or 1) from `path` through the data-file guard.
/// Never fails: a file that does not open, or is no regular file, comes
/// back with opened == false and `error` saying why.
PageFile page_file_read(const std::string& path, int page);

/// A mask line: the decimal digits up to the first other character, modulo
/// 2^32; 0 when the line does not start with a digit.
uint32_t parse_mask(std::string_view line);

/// A column or row line: blanks, an optional sign, then decimal digits up
/// to the first other character; no digits is 0. Empty when the number
/// does not fit an int.
std::optional<int> page_file_parse_number(std::string_view line);
