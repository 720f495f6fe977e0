// Comma-separated values as RFC 4180 has them: fields quoted when they
// hold a comma, a quote or a line end, quotes doubled, CRLF between
// records. A field a spreadsheet would run as a formula (it starts with =,
// +, -, @, a tab or a CR) is written with a single quote before it, as
// OWASP's advice on CSV injection has it, so that it shows as text; the
// reader takes that quote off again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// One record: its fields and the line it starts on.
struct CsvRecord {
    int line = 0;
    std::vector<std::string> fields;
    bool too_long = false;  ///< a field was longer than csv_parse's limit; it is cut
};

/// One field as written: quoted only when it must be, and guarded with a
/// leading ' (and quoted) when it starts as a formula would, or with a '
/// that the reader would take for that guard.
std::string csv_field(const std::string& value);

/// A cell's value as read: without the guarding ' csv_field puts before a
/// formula's start (or before such a quote). csv_parse gives every field
/// through it, so that csv_parse(csv_line(fields)) gives `fields` back.
std::string csv_cell_value(std::string cell);

/// The fields joined by commas, ended with CRLF.
std::string csv_line(const std::vector<std::string>& fields);

/// Splits `text` into records. Accepts LF as well as CRLF line ends and a
/// missing line end at the end; blank lines are skipped. Returns false,
/// with `error_line`, when a quoted field is never closed or a quote
/// stands inside an unquoted field.
/// Fields are separated by `delimiter`. A field longer than `field_max`
/// keeps only that many bytes, and its record is marked too_long. At most
/// `records_max` + 1 records are read: one more than `records_max` says
/// that the text goes on.
bool csv_parse(const std::string& text, std::vector<CsvRecord>& records, int& error_line,
               char delimiter = ',', size_t field_max = SIZE_MAX, size_t records_max = SIZE_MAX);

/// The separator the first line of `text` uses most, out of comma,
/// semicolon (what spreadsheets write where the comma is the decimal
/// mark) and tab; a comma when it has none of them.
char csv_delimiter(const std::string& text);
