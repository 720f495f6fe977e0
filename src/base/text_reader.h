// Text files read as DOS reads them: the introduction, the advertisements
// and the selection page files all come through here.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "base/data_file.h"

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
