// One board as the export writes it and the import reads it: plain text
// fields, UTF-8, in the columns both formats share.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "directory/advertisement.h"
#include "directory/directory.h"

struct BoardRow {
    int line = 0;  ///< where the board starts in the file read; 0 when written
    std::optional<long long> index;
    std::string name;                     ///< UTF-8
    std::vector<std::string> categories;  ///< option labels, UTF-8
    bool has_categories = false;          ///< the source gave a categories field
    /// A list's own tags (a guide's "Tags" column), matched to the options
    /// as labels are, but never held against the masks.
    std::vector<std::string> tags;
    std::optional<uint32_t> page0_mask, page1_mask, group_mask;
    std::string advertisement;  ///< the advertisement file's name; "" for none
    /// Further fields an advertisement can be made from (sysop, location,
    /// software, address, port, type, phone, comment, ...), by lower-case name.
    std::map<std::string, std::string> extra;
};

/// A fault in the file read: the line it is on and what is wrong, and the
/// name of the board it leaves out when that is known (UTF-8).
struct RowError {
    int line = 0;
    std::string message;
    std::string name = {};
};

/// The fields an import takes as extra, in the order an advertisement
/// shows them.
inline const std::vector<std::string>& board_extra_fields() {
    return advertisement_fields();
}

/// The name of record `record`'s advertisement file: "file%04i".
inline std::string board_advertisement_name(size_t record) {
    return advertisement_file(static_cast<int>(record));
}
