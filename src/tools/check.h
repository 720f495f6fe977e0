// Checks a directory's files without changing them: the damage the
// program would load past in silence, and the loose ends a SysOp wants to
// know of. Each finding names a file and a line, as a compiler's do.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct Finding {
    std::string file;
    int line = 0;  ///< 0 for a whole file (init has no lines)
    bool error = false;
    std::string message;
    /// A note's kind (kNoteUnusedOption, ...), by which the report groups
    /// notes; "" for one that stands alone.
    std::string kind = "";
    /// Where a grouped line names it; "" for file:line.
    std::string place = "";
};

/// The kinds of notes that come many at a time.
inline constexpr const char* kNoteUnusedOption = "unused option";
inline constexpr const char* kNoteMaskZero = "mask 0";
inline constexpr const char* kNoteNoMatch = "no match";
inline constexpr const char* kNoteNoAdvertisement = "no advertisement";
inline constexpr const char* kNoteStray = "stray advertisement";

/// The phrase that marks the sample's introduction, which tells callers
/// that every board is made up: a directory that still shows it is noted.
inline constexpr const char* kSampleIntroMark = "fictional sample data";

/// Checks the directory in the store's folder: init, select.0, select.1,
/// intro and the advertisements, as one version of it (store_read: beside
/// a change, after waiting for it). Findings come in file order: errors and
/// notes mixed, as they are met.
std::vector<Finding> check_directory();

/// The report printed by --check: "file:line: error: message" for every
/// error, then the notes, then one summary line. A note is
/// "file:line: note: message"; but the notes of one kind, when there are
/// more than one, make one line: "note: COUNT WHAT: PLACE, PLACE, PLACE and
/// N more (--verbose lists each)". `verbose`: every note on its own line,
/// in the order found.
std::string check_report(const std::vector<Finding>& findings, bool verbose = false);

/// True when any finding is an error.
bool check_failed(const std::vector<Finding>& findings);
