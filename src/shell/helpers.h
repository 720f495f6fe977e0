// Screen helpers that every screen of the program uses.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

/// Writes `text` on `row`, starting in column 41 - length / 2.
void put_centered(int row, std::string_view text);

/// As put_centered, each byte drawn as its glyph: for texts from files.
void put_centered_glyphs(int row, std::string_view text);

/// An open text file, read as DOS reads text files: CRs dropped, the first
/// Ctrl+Z is the end of the file.
struct TextReader {
    std::FILE* file = nullptr;
    bool ended = false;  ///< the end of the file has been met
};

/// Reads the next piece of the file into `piece`: a line with its line end,
/// or its first `max` characters when it is longer, as fgets reads. A zero
/// byte hides the rest of its piece, as a C string ends there. Returns
/// false, `piece` untouched, when nothing is left.
bool text_read_piece(TextReader& r, size_t max, std::string& piece);

/// Shows a text file at the cursor through the standard-output text path:
/// CRs dropped, the first Ctrl+Z ends the file, lines of at most 1023
/// characters, a zero byte hides the rest of its line. A file that does not
/// open shows the missing-file screen instead. Returns false in that case.
bool show_text_file(const char* name);

/// The red screen that says the program's files are incomplete.
void show_missing_file();

/// Reads a key the way the list and the selection menu do: an extended
/// key's scan code is read too, and the keypad's (Home, Up, PgUp, Left,
/// Right, End, Down, PgDn) become the digits '7' '8' '9' '4' '6' '1' '2' '3';
/// any other scan code is returned as it is, as a character.
int read_command_key();
