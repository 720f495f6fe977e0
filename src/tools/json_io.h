// Boards as JSON: an array of objects, one per board. The only module
// that sees the JSON library.
#pragma once

#include <string>
#include <vector>

#include "tools/board_row.h"

/// The boards as a JSON array, pretty-printed, ending with a line end.
/// Each object: index, name, categories, page0_mask, page1_mask,
/// group_mask, advertisement when the board has one, then each field of
/// `extra` that is not empty, then, when the row has them, the probe's
/// status, last_answered, tries and answers (numbers) and banner_software.
std::string json_write_boards(const std::vector<BoardRow>& rows);

/// Reads a JSON array of board objects. Each row's `line` is where its
/// object starts. Faults (bad JSON, a field of the wrong type, a mask out
/// of range) go to `errors` with their line; rows with faults are left
/// out. The probe's fields (board_probe_column) are passed over; unknown
/// fields whose values are strings or numbers are kept in `extra`, others
/// are faults.
std::vector<BoardRow> json_read_boards(const std::string& text, std::vector<RowError>& errors);
