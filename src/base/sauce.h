// SAUCE: the record ANSI-art tools append to a picture to say what it is,
// who drew it and anything else in comment lines. The picture ends with
// Ctrl+Z, so a viewer stops before the record; after it come the comment
// block ("COMNT", then 64-character lines) and the 128-byte "SAUCE00"
// record. Strings are CP437, padded with blanks.
//
// Comment lines that carry values are "Key=Value". A value longer than
// one line goes on in the lines straight after it, each "+=" and the next
// piece, as many as it needs:
//
//   Description=Restoration of original data with approximately 630
//   += users, running on C64 hardware since 1987
//
// A reader that knows only "Key=Value" reads the first piece, and a
// single line reads as it always did. Lines are cut between words where
// they can be. The record pads each line with blanks and a reader drops
// them, so no piece ends with a blank: the blanks at a cut start the next
// piece, and the value reads back exactly.
#pragma once

#include <cstddef>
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

/// The most comment lines a record carries, and the width of each.
inline constexpr size_t kSauceMaxComments = 255;
inline constexpr size_t kSauceCommentWidth = 64;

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

/// Appends "key=value" to the comment lines, over as many lines as it
/// needs while the record has room (kSauceMaxComments). `value` is CP437
/// without control codes; blanks at either end are dropped, and a run of
/// blanks longer than a line can start with is shortened to fit. Returns
/// the value as sauce_comment_value reads it back: "" when nothing was
/// added, cut short where the lines ran out.
std::string sauce_add_comment(Sauce& sauce, std::string_view key, std::string_view value);

/// The value of the comment "key=value" (key matched ignoring case), with
/// the "+=" lines that continue it, or "" when there is none.
std::string sauce_comment_value(const Sauce& sauce, std::string_view key);
