#include "tools/board_row.h"

#include <sstream>

#include "base/strings.h"

std::vector<std::string> board_split_labels(const std::string& cell) {
    std::vector<std::string> labels;
    std::stringstream in(cell);
    for (std::string label; std::getline(in, label, ';');)
        if (!trimmed(label).empty()) labels.push_back(trimmed(label));
    return labels;
}
