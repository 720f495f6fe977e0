// An import in two steps: the plan, worked out from the rows read and the
// directory as it is without touching a file, and its commit, which writes
// the advertisements and init.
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

struct PlannedBoard {
    int line = 0;  ///< where the row is in the file read
    BbsRecord record;
    std::string copy_from;                      ///< the advertisement to copy; "" to make one
    std::map<std::string, std::string> fields;  ///< what a made advertisement shows
};

/// A board of the directory that a row names again, and what changes.
struct PlannedUpdate {
    int line = 0;
    size_t index = 0;  ///< its number in the directory
    BbsRecord record;  ///< as it is to be: its categories replaced when the row gives some
    bool record_changed = false;
    /// Make its advertisement again from `fields`: replacing the one there
    /// when `replace`, else where it had none.
    bool write_ad = false;
    bool replace = false;
    std::map<std::string, std::string> fields;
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

/// What a commit did.
struct ImportCommit {
    std::string error;  ///< "" when done; else why, and nothing is left of it
    int made = 0;
    int copied = 0;
    int rewritten = 0;  ///< advertisements of boards updated
    /// Done, but these advertisements of boards updated are as they were.
    std::vector<std::string> problems;
};

/// Writes `plan`'s advertisements and then `dir` (init, at `init_path`)
/// with its boards updated and appended, under the directory's exclusive
/// lock (the caller's), recorded so that a crash part-way is taken back at
/// the next start, with termination signals held meanwhile. The updated
/// boards' advertisements are written aside first and put in place only
/// once all are whole, each by one rename.
ImportCommit import_commit(const ImportPlan& plan, Directory& dir, const std::string& init_path);
