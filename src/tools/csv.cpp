#include "tools/csv.h"

namespace {

// What a spreadsheet takes for the start of a formula (or, for tab and CR,
// what it drops before one), as OWASP's advice on CSV injection lists it.
bool starts_formula(char c) {
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// A cell whose first quote is ours, taken off when read: a quote before a
// formula's start, or before another such quote.
bool quote_is_ours(const std::string& cell) {
    return cell.size() > 1 && cell[0] == '\'' && (starts_formula(cell[1]) || cell[1] == '\'');
}

}  // namespace

std::string csv_field(const std::string& value) {
    // A quote first makes a spreadsheet show the cell as text; a value whose
    // own quote would be taken for ours gets one more.
    const bool guarded = !value.empty() && (starts_formula(value[0]) || quote_is_ours(value));
    const std::string text = guarded ? "'" + value : value;
    if (!guarded && value.find_first_of(",\"\r\n") == std::string::npos) return value;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string csv_cell_value(std::string cell) {
    if (quote_is_ours(cell)) cell.erase(0, 1);
    return cell;
}

std::string csv_line(const std::vector<std::string>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); i++) {
        if (i) out += ',';
        out += csv_field(fields[i]);
    }
    return out + "\r\n";
}

bool csv_parse(const std::string& text, std::vector<CsvRecord>& records, int& error_line,
               char delimiter, size_t field_max, size_t records_max) {
    records.clear();
    int line = 1;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && records.size() <= records_max) {
        CsvRecord rec;
        rec.line = line;
        // A blank line holds no record.
        if (text[i] == '\n' || (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n')) {
            i += text[i] == '\r' ? 2 : 1;
            line++;
            continue;
        }
        for (;;) {
            std::string field;
            // Past the limit a byte is passed over, never held.
            auto keep = [&](char c) {
                if (field.size() < field_max)
                    field += c;
                else
                    rec.too_long = true;
            };
            if (i < n && text[i] == '"') {
                const int opened = line;
                i++;
                for (;;) {
                    if (i >= n) {
                        error_line = opened;
                        return false;
                    }
                    if (text[i] == '"') {
                        if (i + 1 < n && text[i + 1] == '"') {
                            keep('"');
                            i += 2;
                            continue;
                        }
                        i++;
                        break;
                    }
                    if (text[i] == '\n') line++;
                    keep(text[i++]);
                }
                if (i < n && text[i] != delimiter && text[i] != '\n' && text[i] != '\r') {
                    error_line = line;
                    return false;
                }
            } else {
                while (i < n && text[i] != delimiter && text[i] != '\n' &&
                       !(text[i] == '\r' && i + 1 < n && text[i + 1] == '\n')) {
                    if (text[i] == '"') {
                        error_line = line;
                        return false;
                    }
                    keep(text[i++]);
                }
            }
            rec.fields.push_back(csv_cell_value(std::move(field)));
            if (i < n && text[i] == delimiter) {
                i++;
                continue;
            }
            if (i < n && text[i] == '\r') i++;
            if (i < n && text[i] == '\n') {
                i++;
                line++;
            }
            break;
        }
        records.push_back(std::move(rec));
    }
    return true;
}

char csv_delimiter(const std::string& text) {
    size_t counts[3] = {0, 0, 0};
    const char kCandidates[3] = {',', ';', '\t'};
    bool quoted = false;
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        // Comes before the line-end test, so a line end inside a quoted heading does not end the
        // first line. A doubled quote flips the state twice and changes nothing.
        if (quoted) continue;
        if (c == '\n') break;
        for (int k = 0; k < 3; k++)
            if (c == kCandidates[k]) counts[k]++;
    }
    int best = 0;
    // Only a strictly higher count wins, so a tie goes to the earlier candidate, the comma first.
    for (int k = 1; k < 3; k++)
        if (counts[k] > counts[best]) best = k;
    return kCandidates[best];
}
