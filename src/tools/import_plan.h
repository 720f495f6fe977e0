// An import in two steps: the plan, worked out from the rows read and the
// directory as it is without touching a file, and its commit, which the
// store makes (directory/store_import.h): the advertisements and init.
//
// A row whose name is a board's of the directory (ignoring case and
// surrounding blanks) is that board again: it is updated, never added. A
// row with a FidoNet address (a nodelist's) is first the board whose
// advertisement carries that address, and by name only a board without
// one. Its advertisement is made again when Dialboard made it and the
// row's contact data differ from those it carries; one made by hand is
// never touched.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "directory/categories.h"
#include "directory/directory.h"
#include "directory/store_import.h"
#include "tools/board_row.h"

/// A board's advertisement in the directory: none, one Dialboard made
/// (with the contact data its SAUCE record carries), or one made by hand.
struct Existing {
    enum Kind { kNone, kOurs, kHandMade } kind = kNone;
    std::map<std::string, std::string> contact;
};

/// What sits at an advertisement's name beside the imported file.
struct AdLook {
    enum Kind { kMissing, kUsable, kRefused } kind = kMissing;
    std::string why;  ///< kRefused: what is wrong with it
};

/// How the plan learns about files, so that it touches none itself.
struct ImportFiles {
    /// Whether a file of this name is beside init (an advertisement a new
    /// board would take).
    std::function<bool(const std::string& name)> taken;
    /// What is at `path`, named in the file as a board's advertisement.
    std::function<AdLook(const std::string& path)> look;
    /// What board `record`'s advertisement is now.
    std::function<Existing(size_t record)> existing;
};

struct ImportPlan {
    size_t first = 0;  ///< the number of the first board added
    std::vector<PlannedBoard> boards;
    std::vector<PlannedUpdate> updates;  ///< only boards with something to change
    int unchanged = 0;                   ///< boards named again with nothing to change
    /// Boards with an advertisement Dialboard made that no row names: an
    /// earlier import made them, and the file has them no more.
    std::vector<size_t> gone;
    std::vector<RowError> errors;  ///< any: nothing may be written
    std::vector<RowError> notes;
};

/// How rows are taken.
struct ImportRules {
    /// A name longer than a record holds is cut at a word boundary, with a
    /// note, rather than being a fault.
    bool shorten = false;
    /// Other words for option labels, by lower-case word (dialboard.conf's
    /// [categories]).
    std::map<std::string, std::string> category_words;
};

/// Plans taking `rows` (read from a file in `folder`) into the directory
/// whose boards are `have`: a row of a board there updates it, others are
/// added after them; names are taken without the blanks around them.
/// `cats` gives category labels; the categories and tags of a row are
/// split at commas too (a run of pieces that is a label as a whole is one),
/// and each tag that no option has, by label (any case) or by `rules'`
/// words, is one note for the whole file, counting its boards: they are
/// filed under their other tags. A name (or FidoNet address) given twice
/// in the file is a fault of its second row. Faults name their board.
ImportPlan import_plan(std::vector<BoardRow> rows, const std::vector<BbsRecord>& have,
                       const Categories& cats, const std::string& folder, const ImportFiles& files,
                       const ImportRules& rules = {});

/// The form of a name two boards are compared by: blanks around it
/// dropped, ASCII letters in lower case.
std::string import_name_key(const std::string& name);

/// `name` (CP437) cut to at most `max` characters at the last blank that
/// leaves a word whole, trailing blanks and punctuation trimmed; at `max`
/// itself when there is no such blank.
std::string import_shorten(const std::string& name, size_t max);
