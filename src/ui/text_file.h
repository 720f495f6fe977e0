// The program's text files on screen: the
// introduction's and advertisements' way to the screen, and the red screen
// for a file that is not there.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "base/text_reader.h"

/// Shows a text file at the cursor through the ANSI interpreter: CRs
/// dropped, the first Ctrl+Z ends the file, lines of at most 1023
/// characters, a zero byte hides the rest of its line. A file that does not
/// open, or is no regular file, shows the missing-file screen instead.
/// Returns false in that case.
bool show_text_file(const char* name);

/// Shows an open text file as show_text_file does, reading it to its end;
/// a null `file` shows the missing-file screen and returns false.
bool show_text_stream(std::FILE* file);

/// The red screen that says the program's files are incomplete.
void show_missing_file();
