// The program's text files on screen: the DOS text reader, the
// introduction's and advertisements' way to the screen, and the red screen
// for a file that is not there.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "directory/data_file.h"

/// An open text file, read as DOS reads text files: CRs dropped, the first
/// Ctrl+Z is the end of the file.
struct TextReader {
    std::FILE* file = nullptr;
    bool ended = false;          ///< the end of the file has been met
    size_t left = kTextFileCap;  ///< bytes still to be read; the rest is ignored
};

/// Reads the next piece of the file into `piece`: a line with its line end,
/// or its first `max` characters when it is longer, as fgets reads. A zero
/// byte hides the rest of its piece, as a C string ends there. Returns
/// false, `piece` untouched, when nothing is left.
bool text_read_piece(TextReader& r, size_t max, std::string& piece);

/// Shows a text file at the cursor through the ANSI interpreter: CRs
/// dropped, the first Ctrl+Z ends the file, lines of at most 1023
/// characters, a zero byte hides the rest of its line. A file that does not
/// open, or is no regular file, shows the missing-file screen instead.
/// Returns false in that case.
bool show_text_file(const char* name);

/// The red screen that says the program's files are incomplete.
void show_missing_file();
