// What the import readers' fuzz targets check alike: every board and
// every fault lies on a line of the file, the boards in file order.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "support.h"
#include "tools/board_row.h"

inline void check_rows(const std::string& text, const std::vector<BoardRow>& rows,
                       const std::vector<RowError>& errors) {
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    int last = 0;
    for (const BoardRow& r : rows) {
        FUZZ_CHECK(r.line >= 1 && r.line <= lines,
                   "a board on line " + std::to_string(r.line) + " of " + std::to_string(lines));
        FUZZ_CHECK(r.line >= last, "boards out of file order");
        last = r.line;
    }
    for (const RowError& e : errors) {
        FUZZ_CHECK(e.line >= 1 && e.line <= lines,
                   "a fault on line " + std::to_string(e.line) + " of " + std::to_string(lines));
        FUZZ_CHECK(!e.message.empty(), "a fault without a message");
    }
}
