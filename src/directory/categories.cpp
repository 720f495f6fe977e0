/*
 * Reads the two selection pages into a Categories, then translates between mask bits and option
 * labels against that copy. Labels are returned and compared as trimmed UTF-8, not as the CP437
 * bytes of the file.
 */
#include "directory/categories.h"

#include <algorithm>
#include <cctype>

#include "base/cp437.h"
#include "base/strings.h"
#include "directory/store.h"

namespace {

bool same_label(const std::string& a, const std::string& b) {
    // The size check must come first, since this std::equal reads `b` for as long as `a` runs.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

Categories categories_load() {
    Categories c;
    for (int page = 0; page < 2; page++)
        c.pages[page] = page_file_read(store_path(kPageNames[page]), page);
    return c;
}

std::vector<std::string> categories_of(const Categories& c, uint32_t page0_mask,
                                       uint32_t page1_mask) {
    std::vector<std::string> labels;
    const uint32_t masks[2] = {page0_mask, page1_mask};
    for (const PageFile& scan : c.pages) {
        for (const PageOption& o : scan.options) {
            if (!o.on_screen() || (o.mask & masks[o.page]) == 0) continue;
            std::string label = trimmed(cp437_to_utf8(o.label));
            // Compares exactly, so labels that differ only in case are both listed, though
            // categories_add matches either.
            if (std::find(labels.begin(), labels.end(), label) == labels.end())
                labels.push_back(label);
        }
    }
    return labels;
}

bool categories_add(const Categories& c, const std::string& label, uint32_t masks[2]) {
    bool found = false;
    const std::string wanted = trimmed(label);
    for (const PageFile& scan : c.pages) {
        for (const PageOption& o : scan.options) {
            if (!o.on_screen() || o.mask == 0) continue;
            if (!same_label(trimmed(cp437_to_utf8(o.label)), wanted)) continue;
            // The walk goes on after a match: two options of one label with masks 4 and 8 add 12.
            masks[o.page] |= o.mask;
            found = true;
        }
    }
    return found;
}
