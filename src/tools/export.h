// Writes the directory out for spreadsheets and other programs: every
// board with its index, name, categories, masks and advertisement file.
#pragma once

#include <string>
#include <vector>

#include "tools/board_row.h"

/// The tables export_text writes. The command line's names for them, and
/// for the web page (pictures/), are the shell's (shell/tool.h).
enum class ExportFormat { kJson, kCsv };

/// The CSV columns, in order, as the header row names them.
const std::vector<std::string>& export_csv_columns();

/// The boards of the directory in the current folder, as rows: names and
/// labels in UTF-8, categories from select.0 and select.1 (none when a
/// page file is missing). Returns "" on success, or why init could not be
/// read; a damaged init gives what loaded along with the reason.
std::string export_rows(std::vector<BoardRow>& rows);

/// The rows as text in `format`.
std::string export_text(const std::vector<BoardRow>& rows, ExportFormat format);
