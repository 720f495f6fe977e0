// One board as the export writes it and the import reads it: plain text
// fields, UTF-8, in the columns both formats share.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "directory/advertisement.h"
#include "directory/board_status.h"
#include "directory/directory.h"

struct BoardRow {
    int line = 0;  ///< where the board starts in the file read; 0 when written
    std::optional<long long> index;
    std::string name;                     ///< UTF-8
    std::vector<std::string> categories;  ///< option labels, UTF-8
    bool has_categories = false;          ///< the source gave a categories field
    /// A list's own tags (a guide's "Tags" column), matched to the options
    /// as labels are, but never held against the masks.
    std::vector<std::string> tags;
    std::optional<uint32_t> page0_mask, page1_mask, group_mask;
    std::string advertisement;  ///< the advertisement file's name; "" for none
    /// Further fields an advertisement can be made from (sysop, location,
    /// software, address, port, type, phone, comment, ...), by lower-case name.
    std::map<std::string, std::string> extra;
    /// What the probe found, as the export writes it: set on every row when
    /// the directory has a status file, on none when no board was probed.
    /// Never read back: an import takes the probe's columns for no board's data.
    std::optional<BoardStatusColumns> status;
};

/// The columns an export writes of what the probe found, after the board's
/// own: status, last_answered, tries, answers, banner_software. Their own
/// names, so that an import reads past them (board_probe_column); the
/// software the banner named is not the advertisement's `software`.
const std::vector<std::string>& board_probe_columns();

/// True for the name (any case, blanks around it) of one of
/// board_probe_columns: the probe's findings, which an import ignores.
bool board_probe_column(const std::string& name);

/// The longest cell (CSV), line (syncterm.lst) or string (JSON) an import
/// takes, far past any field a board has: a row with a longer one is an
/// error, and that text is never held, so that a file's worst row costs no
/// more memory than this.
inline constexpr size_t kImportFieldMax = size_t{1} << 20;

/// The error for a row with `what` ("a cell", "a line", "a text") longer
/// than kImportFieldMax.
inline std::string board_too_long(const char* what) {
    return std::string(what) + " longer than " + std::to_string(kImportFieldMax >> 20) +
           " MiB: the board is left out";
}

/// The most boards an import reads from one file: as many as a directory
/// holds. A reader stops keeping rows past it, so that a file of many tiny
/// rows costs no more than that many boards.
inline constexpr size_t kImportBoardsMax = kMaxRecords;

/// The error for the first board past kImportBoardsMax.
inline std::string board_too_many() {
    return "more than " + std::to_string(kImportBoardsMax) +
           " boards, as many as a directory holds: this one and those after it are left out";
}

/// A fault in the file read: the line it is on and what is wrong, and the
/// name of the board it leaves out when that is known (UTF-8).
struct RowError {
    int line = 0;
    std::string message;
    std::string name = {};
};

/// The fields an import takes as extra, in the order an advertisement
/// shows them.
inline const std::vector<std::string>& board_extra_fields() {
    return advertisement_fields();
}

/// Category labels of one cell, split at ';', trimmed, blanks left out.
/// (Commas are the plan's to split, as a label may hold one.)
std::vector<std::string> board_split_labels(const std::string& cell);
