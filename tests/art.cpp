#include "art.h"

#include <cstdio>

#include "base/text_reader.h"
#include "console/ansi.h"

std::string read_dos_text(const std::string& path) {
    TextReader r{std::fopen(path.c_str(), "rb")};
    if (!r.file) return "";
    std::string text;
    // In the program's own pieces, so a zero byte hides what it hides there.
    for (std::string piece; text_read_piece(r, 1023, piece);) text += piece;
    std::fclose(r.file);
    return text;
}

Screen advertisement_screen(const std::string& path) {
    Screen s;
    screen_clear(s, 0x07);
    AnsiInterpreter text;
    ansi_write(text, s, "\n" + read_dos_text(path));
    return s;
}
