// The categories the selection pages offer, by label: for turning a
// record's masks into labels and back (export, import, the web page).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "directory/page_file.h"

/// The options of both pages, read from select.0 and select.1 of the
/// directory (store_path).
struct Categories {
    PageFile pages[2];
};
Categories categories_load();

/// The labels (UTF-8, blanks trimmed) of the options on show whose masks
/// share a bit with the record's mask of their page: page 0 first, each in
/// file order, each label once.
std::vector<std::string> categories_of(const Categories& c, uint32_t page0_mask,
                                       uint32_t page1_mask);

/// ORs the masks of every option on show whose label (blanks trimmed,
/// ASCII letters of either case) is `label` into masks[page]. Returns
/// false when no option has that label.
bool categories_add(const Categories& c, const std::string& label, uint32_t masks[2]);
