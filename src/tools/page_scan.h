// A selection page file read as the menu reads it, without drawing: each
// option with the file line it came from, and the lines too long to be
// read whole. The SysOp tools use it to check, export and import
// categories exactly as the program will see them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// One option entry as the menu reads it.
struct PageOption {
    int page = 0;
    int column = 0;          ///< 0 left, 1 right
    std::optional<int> row;  ///< empty when the row does not fit an int
    uint32_t mask = 0;       ///< as the menu takes it (parse_mask)
    bool mask_plain = true;  ///< the mask line is decimal digits only, below 2^32
    std::string mask_text;   ///< the mask line, line end dropped
    std::string label;       ///< CP437, line end dropped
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

struct PageScan {
    bool opened = false;
    std::string error;                     ///< why it did not open, when it did not
    std::vector<PageOption> options;       ///< in file order
    std::vector<PageLongLine> long_lines;  ///< in file order
    int marker_line[2] = {0, 0};           ///< lines of the first two markers; 0 when absent
};

/// Reads page `page` (0 or 1) from `path`. Never fails: a file that does
/// not open comes back with opened == false and `error` saying why.
PageScan page_scan(const std::string& path, int page);

/// The options of both pages, read from select.0 and select.1 in the
/// current folder, for turning masks into labels and back.
struct Categories {
    PageScan pages[2];
};
Categories categories_load();

/// The labels (UTF-8, blanks trimmed) of the options on show whose masks
/// share a bit with the record's mask of their page: page 0 first, each in
/// file order, each label once.
std::vector<std::string> categories_of(const Categories& c, uint32_t page0_mask,
                                       uint32_t page1_mask);

/// ORs the masks of every option on show whose label (blanks trimmed,
/// ASCII letters of either case) is `label` into masks[page]. Returns
/// false when no option has that label.
bool categories_add(const Categories& c, const std::string& label, uint32_t masks[2]);
