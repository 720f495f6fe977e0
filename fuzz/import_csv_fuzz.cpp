// The CSV import reader over any bytes: boards and faults on the file's
// lines, in order, and a file without faults gives one board per record
// after the header.
#include <algorithm>

#include "base/strings.h"
#include "import_fuzz.h"
#include "tools/csv.h"
#include "tools/import_csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<RowError> errors;
    const std::vector<BoardRow> rows = import_csv_read(text, errors);
    check_rows(text, rows, errors);
    std::vector<CsvRecord> records;
    int bad_line = 0;
    if (errors.empty() && csv_parse(text, records, bad_line, csv_delimiter(text)) &&
        !records.empty()) {
        // Empty rows (",,,,") hold no board; every other record after the
        // header is one.
        size_t boards = 0;
        for (size_t r = 1; r < records.size(); r++)
            boards += std::any_of(records[r].fields.begin(), records[r].fields.end(),
                                  [](const std::string& f) { return !trimmed(f).empty(); });
        FUZZ_CHECK(rows.size() == boards, "a record was lost without a fault");
    }
    return 0;
}
