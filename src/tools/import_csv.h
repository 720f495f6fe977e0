// The import's reader of CSV: a file's text into the boards it holds and
// the faults found, with their lines.
#pragma once

#include <string>
#include <vector>

#include "tools/board_row.h"

/// CSV with a header row naming the columns ("name" among them), as the
/// export writes it or a spreadsheet saves it. A "tags" column (a guide's)
/// goes to `tags`, split at ';' as categories are; columns other than the
/// board's own go to `extra` under their lower-case names.
std::vector<BoardRow> import_csv_read(const std::string& text, std::vector<RowError>& errors);
