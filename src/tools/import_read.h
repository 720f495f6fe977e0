// The readers of the formats an import takes, one per format: each turns
// a file's text into the boards it holds and the faults found, with their
// lines. JSON's reader is json_read_boards (json_io.h), beside its writer.
#pragma once

#include <string>
#include <vector>

#include "tools/board_row.h"

/// CSV with a header row naming the columns ("name" among them), as the
/// export writes it or a spreadsheet saves it. A "tags" column (a guide's)
/// goes to `tags`, split at ';' as categories are; columns other than the
/// board's own go to `extra` under their lower-case names.
std::vector<BoardRow> import_read_csv(const std::string& text, std::vector<RowError>& errors);

/// SyncTERM's dialing directory (syncterm.lst): an INI file with one
/// section per board, named after it. Only the fields an advertisement can
/// show are taken, into `extra`. Files in the PC's own character set are
/// read as CP437.
std::vector<BoardRow> import_read_syncterm(const std::string& text, std::vector<RowError>& errors);

/// Category labels of one cell, split at ';', trimmed, blanks left out.
/// (Commas are the plan's to split, as a label may hold one.)
std::vector<std::string> import_split_labels(const std::string& cell);
