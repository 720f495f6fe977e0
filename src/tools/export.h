// Writes the directory out for spreadsheets and other programs: every
// board with its index, name, categories, masks, advertisement file and
// the contact data its advertisement's SAUCE record carries; or, for a
// caller's terminal, the boards that can be dialled as a syncterm.lst.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/board_row.h"

/// The tables export_text writes. The command line's names for them, and
/// for the web page (pictures/), are the shell's (shell/tool.h).
enum class ExportFormat { kJson, kCsv, kSyncterm };

/// The CSV columns, in order, as the header row names them; a directory
/// that has a status file adds board_probe_columns after them.
const std::vector<std::string>& export_csv_columns();

/// The boards of the directory in the store's folder, as rows: names and
/// labels in UTF-8, categories from select.0 and select.1 (none when a
/// page file is missing), `extra` the contact fields of the
/// advertisement's SAUCE record (advertisement_info), `status` what the
/// probe found at its address when the folder has a status file, all of
/// one version of the directory (store_read). Returns "" on success, or why init could
/// not be read; a damaged init gives what loaded along with the reason.
std::string export_rows(std::vector<BoardRow>& rows);

/// The rows as text in `format`. A syncterm.lst holds one section per
/// board with an address (or, for a modem board, a telephone number);
/// boards without either are left out.
std::string export_text(const std::vector<BoardRow>& rows, ExportFormat format);
