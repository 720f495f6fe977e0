// The import's reader of SyncTERM's dialing directory: a file's text into
// the boards it holds and the faults found, with their lines.
#pragma once

#include <string>
#include <vector>

#include "tools/board_row.h"

/// SyncTERM's dialing directory (syncterm.lst): an INI file with one
/// section per board, named after it. Only the fields an advertisement can
/// show are taken, into `extra`. Files in the PC's own character set are
/// read as CP437.
std::vector<BoardRow> import_syncterm_read(const std::string& text, std::vector<RowError>& errors);
