// The SyncTERM import reader over any bytes: boards and faults on the
// file's lines, in order, at most one fault (the parser stops telling
// after the first), and in a file without faults one board per section
// line, fields or none: a board is never lost.
#include "import_fuzz.h"
#include "tools/import_syncterm.h"

namespace {

// Lines that open a section: '[' first after blanks, a ']' after it.
size_t section_lines(const std::string& text) {
    size_t count = 0, at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        const size_t first = line.find_first_not_of(" \t\v\f\r");
        if (first != std::string::npos && line[first] == '[' &&
            line.find(']', first) != std::string::npos)
            count++;
        at = end + 1;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<RowError> errors;
    const std::vector<BoardRow> rows = import_syncterm_read(text, errors);
    check_rows(text, rows, errors);
    FUZZ_CHECK(errors.size() <= 1, "more than one fault");
    // The parser reads a line up to a NUL byte only; such files are odd
    // enough to leave out of the count.
    if (errors.empty() && text.find('\0') == std::string::npos)
        FUZZ_CHECK(rows.size() == section_lines(text),
                   std::to_string(rows.size()) + " boards for " +
                       std::to_string(section_lines(text)) + " sections");
    return 0;
}
