#include "tools/export.h"

#include <sys/stat.h>

#include <cstdio>

#include "base/cp437.h"
#include "directory/categories.h"
#include "directory/dir_lock.h"
#include "directory/directory.h"
#include "directory/directory_change.h"
#include "tools/csv.h"
#include "tools/json_io.h"

namespace {

std::string join_labels(const std::vector<std::string>& labels) {
    std::string out;
    for (const std::string& l : labels) out += (out.empty() ? "" : "; ") + l;
    return out;
}

std::string csv_text(const std::vector<BoardRow>& rows) {
    std::string out = csv_line(export_csv_columns());
    for (const BoardRow& r : rows) {
        out += csv_line({r.index ? std::to_string(*r.index) : "", r.name, join_labels(r.categories),
                         std::to_string(r.page0_mask.value_or(0)),
                         std::to_string(r.page1_mask.value_or(0)),
                         std::to_string(r.group_mask.value_or(0)), r.advertisement});
    }
    return out;
}

}  // namespace

const std::vector<std::string>& export_csv_columns() {
    static const std::vector<std::string> columns = {
        "index", "name", "categories", "page0_mask", "page1_mask", "group_mask", "advertisement",
    };
    return columns;
}

std::string export_rows(std::vector<BoardRow>& rows) {
    rows.clear();
    Directory dir;
    const DirectoryLoad load = directory_read("init", dir);
    if (load.status == LoadStatus::kMissing) return load.problem;
    // Under the lock no delete moves the files while they are looked up.
    const DirLock lock = dir_lock("init", LockMode::kShared, nullptr, false);
    const AdvertisementPlaces places =
        advertisement_places("init", static_cast<int>(dir.records.size()));
    if (!places.problem.empty()) return places.problem;
    const Categories cats = categories_load();
    for (size_t i = 0; i < dir.records.size(); i++) {
        const BbsRecord& r = dir.records[i];
        BoardRow row;
        row.index = static_cast<long long>(i);
        row.name = cp437_to_utf8(record_name(r));
        row.categories = categories_of(cats, r.attributes.page0_mask, r.attributes.page1_mask);
        row.page0_mask = r.attributes.page0_mask;
        row.page1_mask = r.attributes.page1_mask;
        row.group_mask = r.attributes.group_mask;
        const std::string ad = advertisement_place(places, static_cast<int>(i));
        struct stat st;
        if (!ad.empty() && stat(ad.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            row.advertisement = ad;
        rows.push_back(std::move(row));
    }
    return load.status == LoadStatus::kDamaged ? load.problem : "";
}

std::string export_text(const std::vector<BoardRow>& rows, ExportFormat format) {
    switch (format) {
        case ExportFormat::kJson: return json_write_boards(rows);
        case ExportFormat::kCsv: return csv_text(rows);
    }
    return "";
}
