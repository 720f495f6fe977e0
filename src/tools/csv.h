// Comma-separated values as RFC 4180 has them: fields quoted when they
// hold a comma, a quote or a line end, quotes doubled, CRLF between
// records.
#pragma once

#include <string>
#include <vector>

/// One record: its fields and the line it starts on.
struct CsvRecord {
    int line = 0;
    std::vector<std::string> fields;
};

/// One field as written: quoted only when it must be.
std::string csv_field(const std::string& value);

/// The fields joined by commas, ended with CRLF.
std::string csv_line(const std::vector<std::string>& fields);

/// Splits `text` into records. Accepts LF as well as CRLF line ends and a
/// missing line end at the end; blank lines are skipped. Returns false,
/// with `error_line`, when a quoted field is never closed or a quote
/// stands inside an unquoted field.
/// Fields are separated by `delimiter`.
bool csv_parse(const std::string& text, std::vector<CsvRecord>& records, int& error_line,
               char delimiter = ',');

/// The separator the first line of `text` uses most, out of comma,
/// semicolon (what spreadsheets write where the comma is the decimal
/// mark) and tab; a comma when it has none of them.
char csv_delimiter(const std::string& text);
