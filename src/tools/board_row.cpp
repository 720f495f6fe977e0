/*
 * Splits a cell of labels and recognises the probe's columns by looking names up in one shared
 * list.
 */
#include "tools/board_row.h"

#include <algorithm>
#include <sstream>

#include "base/strings.h"

std::vector<std::string> board_split_labels(const std::string& cell) {
    std::vector<std::string> labels;
    std::stringstream in(cell);
    // Blanks are judged after trimming: " a; ;b" gives "a" and "b".
    for (std::string label; std::getline(in, label, ';');)
        if (!trimmed(label).empty()) labels.push_back(trimmed(label));
    return labels;
}

const std::vector<std::string>& board_probe_columns() {
    static const std::vector<std::string> columns = {"status", "last_answered", "tries", "answers",
                                                     "banner_software"};
    return columns;
}

bool board_probe_column(const std::string& name) {
    const std::vector<std::string>& columns = board_probe_columns();
    // Only the given name is lowered, so the list's entries must stay lower case.
    return std::find(columns.begin(), columns.end(), lower(trimmed(name))) != columns.end();
}
