// --new=DIR: a directory ready to run in one command, for a SysOp starting
// out: no boards yet, the sample's introduction and selection pages, and a
// dialboard.conf that says what can be set.
#pragma once

#include <string>

struct NewDirectoryResult {
    int status = 0;       ///< 0 made; 1 refused or failed, with nothing left behind
    std::string message;  ///< what was made, or why not (one or two lines)
};

/// Makes the directory `dir` (and the folders above it, when missing):
/// an empty `init` (no boards), `intro`, `select.0` and `select.1` copied
/// from `sample`, and `dialboard.conf` copied from `sample` when it has
/// one, else a short one with every key commented out. Refuses (status 1,
/// nothing touched) a folder that already holds any of those names, and
/// never writes over a file. A failure part way removes what it made.
NewDirectoryResult new_directory_make(const std::string& dir, const std::string& sample);

/// The dialboard.conf written when the sample has none: every key there,
/// commented out, so that the program's own texts stand until one is set.
extern const char* const kNewDirectoryConf;
