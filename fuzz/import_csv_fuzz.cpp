// The CSV import reader over any bytes: boards and faults on the file's
// lines, in order, and a file without faults gives one board per record
// after the header.
#include "import_fuzz.h"
#include "tools/csv.h"
#include "tools/import_read.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<RowError> errors;
    const std::vector<BoardRow> rows = import_read_csv(text, errors);
    check_rows(text, rows, errors);
    std::vector<CsvRecord> records;
    int bad_line = 0;
    if (errors.empty() && csv_parse(text, records, bad_line) && !records.empty())
        FUZZ_CHECK(rows.size() == records.size() - 1, "a record was lost without a fault");
    return 0;
}
