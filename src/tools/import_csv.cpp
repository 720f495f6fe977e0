/*
 * Turns CSV text into board rows, plus a list of faults with their lines. The text is split into
 * records; the first gives the column names, trimmed and lower-cased, and each later one is sorted
 * cell by cell into a row by those names. Broken quoting or a header without a name column ends
 * the reading with no rows. A fault in a single row leaves out that row alone, and the reading
 * goes on.
 */
#include "tools/import_csv.h"

#include <algorithm>
#include <sstream>

#include "base/strings.h"
#include "tools/csv.h"

namespace {

// A blank cell succeeds and leaves `mask` unset, which is not the same as "0": the plan takes an
// unset page mask from the row's labels, but a 0 as given.
bool parse_mask_cell(const std::string& cell, std::optional<uint32_t>& mask) {
    const std::string t = trimmed(cell);
    if (t.empty()) return true;
    // Ten digits are as many as 4294967295 has, so std::stoull cannot overflow here. "9999999999"
    // gets through and is refused by the range check below; "-1" and "1 2" stop here.
    if (t.size() > 10 ||
        !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const unsigned long long v = std::stoull(t);
    if (v > 0xFFFFFFFFull) return false;
    mask = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

std::vector<BoardRow> import_csv_read(const std::string& text, std::vector<RowError>& errors) {
    std::vector<BoardRow> rows;
    std::vector<CsvRecord> records;
    int bad_line = 0;
    const char delimiter = csv_delimiter(text);
    // The header and the boards a directory can hold, and one more to see
    // whether the file goes on.
    if (!csv_parse(text, records, bad_line, delimiter, kImportFieldMax, kImportBoardsMax + 1)) {
        errors.push_back({bad_line, "a quoted field is not closed properly"});
        return rows;
    }
    // Text without a record is no fault: no rows and no errors.
    if (records.empty()) return rows;
    std::vector<std::string> columns;
    for (const std::string& c : records[0].fields) columns.push_back(lower(trimmed(c)));
    const auto name_column = std::find(columns.begin(), columns.end(), "name");
    if (name_column == columns.end()) {
        const char* tried = delimiter == ';' ? "semicolons" : delimiter == '\t' ? "tabs" : "commas";
        errors.push_back(
            {records[0].line, std::string("the header row has no 'name' column (read as "
                                          "fields separated by ") +
                                  tried + ")"});
        return rows;
    }
    for (size_t r = 1; r < records.size(); r++) {
        CsvRecord& rec = records[r];
        // Record 0 is the header, so `r` counts the records after it, empty ones included. The
        // rows read before the limit are still returned.
        if (r > kImportBoardsMax) {
            errors.push_back({rec.line, board_too_many()});
            break;
        }
        // A spreadsheet's empty rows (",,,,,,") hold no board.
        if (std::all_of(rec.fields.begin(), rec.fields.end(),
                        [](const std::string& f) { return trimmed(f).empty(); }))
            continue;
        BoardRow row;
        row.line = rec.line;
        if (rec.too_long) {
            errors.push_back({rec.line, board_too_long("a cell")});
            continue;
        }
        // The board a fault leaves out, named as a message can name it.
        const size_t name_at = static_cast<size_t>(name_column - columns.begin());
        // Copied before the loop below moves the cell away. A short record may end before this
        // column; the name is then "".
        const std::string name = name_at < rec.fields.size() ? trimmed(rec.fields[name_at]) : "";
        // More cells than columns would index past `columns` below. Fewer are accepted: the fields
        // of the missing cells keep their defaults.
        if (rec.fields.size() > columns.size()) {
            errors.push_back({rec.line,
                              std::to_string(rec.fields.size()) + " fields, but the header names " +
                                  std::to_string(columns.size()),
                              name});
            continue;
        }
        bool ok = true;
        for (size_t i = 0; i < rec.fields.size() && ok; i++) {
            const std::string& column = columns[i];
            std::string& cell = rec.fields[i];
            if (column == "name") {
                row.name = std::move(cell);
            } else if (column == "categories") {
                // Set for an empty cell too: with both page masks given, the plan compares the
                // labels with them.
                row.has_categories = true;
                row.categories = board_split_labels(cell);
            } else if (column == "tags") {
                row.tags = board_split_labels(cell);
            } else if (column == "page0_mask" || column == "page1_mask" || column == "group_mask") {
                std::optional<uint32_t>& mask = column == "page0_mask"   ? row.page0_mask
                                                : column == "page1_mask" ? row.page1_mask
                                                                         : row.group_mask;
                if (!parse_mask_cell(cell, mask)) {
                    errors.push_back(
                        {rec.line,
                         column + " '" + cell + "' is not a whole number from 0 to 4294967295",
                         name});
                    ok = false;
                }
            } else if (column == "advertisement") {
                row.advertisement = trimmed(cell);
            } else if (column != "index" && !board_probe_column(column)) {
                // Moved, not copied: a row is the largest thing an import
                // holds, and it should hold it once.
                row.extra[column] = std::move(cell);
            }
        }
        // The record's cells are in the row now, or not wanted.
        rec.fields = {};
        // A row with a bad mask is dropped here, its fault already in `errors`.
        if (ok) rows.push_back(std::move(row));
    }
    return rows;
}
