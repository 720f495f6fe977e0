// SAUCE: the record ANSI-art tools append to a picture to say what it is,
// who drew it and anything else in comment lines. The picture ends with
// Ctrl+Z, so a viewer stops before the record; after it come the comment
// block ("COMNT", then 64-character lines) and the 128-byte "SAUCE00"
// record. Strings are CP437, padded with blanks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Sauce {
    std::string title;                  ///< at most 35 characters
    std::string author;                 ///< at most 20
    std::string group;                  ///< at most 20
    std::string date;                   ///< "CCYYMMDD", or "" for none
    uint32_t file_size = 0;             ///< bytes of the picture before Ctrl+Z
    uint16_t width = 80;                ///< character width (TInfo1)
    uint16_t lines = 0;                 ///< number of lines (TInfo2)
    std::vector<std::string> comments;  ///< each at most 64 characters
};

/// The group that marks an advertisement Dialboard made from a board's data.
inline constexpr const char* kSauceOurGroup = "Dialboard";

/// Ctrl+Z, the comment block (when there are comments) and the record, to
/// append to a picture. Longer strings are cut to their fields; at most
/// 255 comment lines.
std::string sauce_trailer(const Sauce& sauce);

/// Reads the SAUCE record at the end of `file`. False when it has none;
/// comments are read only when the comment block is where the record says.
/// Strings come back without their padding.
bool sauce_read(std::string_view file, Sauce& sauce);

/// The value of the comment line "key=value" (key matched ignoring case),
/// or "" when there is none.
std::string sauce_comment_value(const Sauce& sauce, std::string_view key);
