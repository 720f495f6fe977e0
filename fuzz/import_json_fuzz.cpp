// The JSON import reader over any bytes: no exception escapes it, and
// boards and faults lie on the file's lines, in order.
#include "import_fuzz.h"
#include "tools/json_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<RowError> errors;
    const std::vector<BoardRow> rows = json_read_boards(text, errors);
    check_rows(text, rows, errors);
    return 0;
}
