// An import in two steps: the plan, worked out from the rows read and the
// directory as it is without touching a file, and its commit, which writes
// the advertisements and init.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "directory/categories.h"
#include "directory/directory.h"
#include "tools/board_row.h"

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
};

struct PlannedBoard {
    int line = 0;  ///< where the row is in the file read
    BbsRecord record;
    std::string copy_from;                      ///< the advertisement to copy; "" to make one
    std::map<std::string, std::string> fields;  ///< what a made advertisement shows
};

struct ImportPlan {
    size_t first = 0;  ///< the number of the first board added
    std::vector<PlannedBoard> boards;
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

/// Plans adding `rows` (read from a file in `folder`) after the `first`
/// boards the directory holds now, with `cats` for category labels. A
/// category that no option has, by label (any case) or by `rules`' words,
/// is a note: the board is filed under the others.
ImportPlan import_plan(std::vector<BoardRow> rows, size_t first, const Categories& cats,
                       const std::string& folder, const ImportFiles& files,
                       const ImportRules& rules = {});

/// `name` (CP437) cut to at most `max` characters at the last blank that
/// leaves a word whole, trailing blanks and punctuation trimmed; at `max`
/// itself when there is no such blank.
std::string import_shorten(const std::string& name, size_t max);

/// What a commit did.
struct ImportCommit {
    std::string error;  ///< "" when done; else why, and nothing is left of it
    int made = 0;
    int copied = 0;
};

/// Writes `plan`'s advertisements and then `dir` (init, at `init_path`)
/// with its boards appended, under the directory's exclusive lock (the
/// caller's), recorded so that a crash part-way is taken back at the next
/// start, with termination signals held meanwhile.
ImportCommit import_commit(const ImportPlan& plan, Directory& dir, const std::string& init_path);
