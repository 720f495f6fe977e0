// Takes the boards of a JSON, CSV or SyncTERM (syncterm.lst) file, or the
// telnet systems of a FidoNet nodelist (with a week's difference file
// applied first, if given), into the directory in the current folder: a
// board of the directory named again (a nodelist's system: at its FidoNet
// address again) is updated, any other is added with an advertisement.
// The file may be an archive (a guide's zip, NODELIST.Znn): the list in
// it is read from memory. All or nothing: a single fault in the file and
// nothing is written.
#pragma once

#include <string>
#include <vector>

enum class ImportFormat { kAuto, kJson, kCsv, kSyncterm, kNodelist };

/// The format called `name` ("json", "csv", "syncterm", "nodelist"; any
/// case). False when unknown.
bool import_format_from_name(const std::string& name, ImportFormat& format);

/// The format of a file: `format` itself unless kAuto; else from the name
/// (.json, .csv, .lst, NODELIST.nnn); else from the text: a nodelist's
/// ";A ... : CRC" first line, a JSON array or object, a "[name]" section
/// line as syncterm.lst starts, or CSV.
ImportFormat import_detect(ImportFormat format, const std::string& path, const std::string& text);

/// What is to be read: the file's name as the user gave it (for
/// messages), its text, and the folder that advertisement file names in
/// it are relative to.
struct ImportSource {
    std::string name;
    std::string text;
    std::string folder;
    ImportFormat format = ImportFormat::kAuto;
    /// A nodelist's difference file (NODEDIFF.nnn, or an archive of it) to
    /// apply to the nodelist `text` before the import: its name as the
    /// user gave it ("" for none), and its bytes. The list made is imported.
    std::string diff_name = {};
    std::string diff_text = {};
    /// Imports the good rows of a file with faults; the faults still go to
    /// `errors`, each naming the board left out and its line. A nodelist's
    /// wrong CRC is a note then.
    bool keep_going = false;
    /// Cuts a name too long for a record at a word boundary, with a note.
    bool shorten = false;
    /// Deletes the boards an earlier import made that the file no longer
    /// has, after the import; never when rows were left out.
    bool prune = false;
    /// Works out what the import would do and changes nothing, not even
    /// the lock file.
    bool dry_run = false;
};

struct ImportResult {
    /// "file:line: message"; nothing written when any, unless keep_going
    /// and `added` says what was.
    std::vector<std::string> errors;
    std::vector<std::string> notes;  ///< "file:line: note: message"; written all the same
    int added = 0;
    int first_record = 0;  ///< the number of the first board added
    int made = 0;          ///< advertisements generated
    int copied = 0;        ///< advertisements copied from beside the file
    int updated = 0;       ///< boards of the directory named again and changed
    int unchanged = 0;     ///< boards of the directory named again as they are
    int rewritten = 0;     ///< advertisements of updated boards made again
    /// The boards an earlier import made that the file no longer has, by
    /// name (UTF-8); with `pruned`, deleted.
    std::vector<std::string> gone;
    bool pruned = false;
    /// What went wrong after the import was done (an advertisement of a
    /// board updated left as it was, a delete of --prune), or why --prune
    /// deleted nothing.
    std::vector<std::string> problems;
    /// True when the directory changed (never on a dry run).
    bool changed = false;
    /// Nothing was taken for a fault of the file as a whole, of the
    /// directory, or of a write: `errors` says which.
    bool stopped = false;
    /// Some of `errors` are faults of rows, which --keep-going would leave
    /// out and import the others.
    bool row_faults = false;
};

/// Takes the boards of `source` into the directory in the current folder:
/// init (made when missing), a board named again updated, and one
/// advertisement file per board added.
/// Taken by value: the text is let go once read, for a large file's sake.
ImportResult import_boards(ImportSource source);
