// --new=DIR: a directory ready to run in one command, for a SysOp starting
// out: no boards yet, an introduction of its own, the sample's selection
// pages, and a dialboard.conf that says what can be set.
#pragma once

#include <string>

struct NewDirectoryResult {
    int status = 0;       ///< 0 made; 1 refused or failed, with nothing left behind
    std::string message;  ///< what was made, or why not (one or two lines)
};

/// Makes the directory `dir` (and the folders above it, when missing):
/// an empty `init` (no boards), `intro` (new_directory_intro, naming the
/// BBS that the conf names), `select.0` and `select.1` copied from
/// `sample`, and `dialboard.conf` copied from `sample` when it has one,
/// else a short one with every key commented out. Its message names the
/// files to make one's own. Refuses (status 1, nothing touched) a folder
/// that already holds any of those names, and never writes over a file.
/// A failure part way removes what it made.
NewDirectoryResult new_directory_make(const std::string& dir, const std::string& sample);

/// The introduction of a new directory, CP437 with ANSI colours and CRLF
/// line ends: a frame with `bbs_name` (CP437, its control codes left out;
/// "our BBS" when empty), and the keys of the list. None of the sample's
/// text: the sample's tells callers that its boards are made up.
std::string new_directory_intro(const std::string& bbs_name);

/// The dialboard.conf written when the sample has none: every key there,
/// commented out, so that the program's own texts stand until one is set.
extern const char* const kNewDirectoryConf;
