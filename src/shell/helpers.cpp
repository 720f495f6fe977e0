/*
 * Puts centred lines and whole text files on the screen, and turns keypad keys into digits.
 * show_text_file opens a file, pulls it through text_read_piece until that returns false, and
 * closes it; when the open fails, show_missing_file takes over the screen.
 */
#include "shell/helpers.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "console/console.h"
#include "console/keys.h"
#include "directory/program.h"

// A text of 26 characters starts in column 41 - 13 = 28. Beyond 81 characters the column falls
// below 1, so callers must keep texts shorter.
void put_centered(int row, std::string_view text) {
    con_goto(41 - static_cast<int>(text.size()) / 2, row);
    con_write(text);
}

void put_centered_glyphs(int row, std::string_view text) {
    con_goto(41 - static_cast<int>(text.size()) / 2, row);
    con_write_glyphs(text);
}

bool text_read_piece(TextReader& r, size_t max, std::string& piece) {
    std::string raw;
    while (!r.ended && raw.size() < max) {
        const int c = std::fgetc(r.file);
        if (c == EOF || c == 26) {
            r.ended = true;
            break;
        }
        if (c == 13) continue;
        raw += static_cast<char>(c);
        if (c == 10) break;
    }
    if (raw.empty()) return false;
    // With no zero byte, find gives npos and min keeps the full size. "ab\0cd\n" becomes "ab", its
    // line end lost too; a leading zero byte gives an empty piece but still true, so reading goes
    // on.
    raw.resize(std::min(raw.size(), raw.find('\0')));
    piece = std::move(raw);
    return true;
}

bool show_text_file(const char* name) {
    TextReader r{std::fopen(name, "rb")};
    if (!r.file) {
        show_missing_file();
        return false;
    }
    con_text_begin();
    // Each line of up to 1023 characters went out as a C string.
    for (std::string piece; text_read_piece(r, 1023, piece);) con_text_write(piece);
    std::fclose(r.file);
    return true;
}

void show_missing_file() {
    con_set_attr(0xCF);
    con_clear();
    put_centered(2, "FILE READ ERROR!");
    con_set_attr(0x4F);
    put_centered(4, "This copy of the program is incomplete.");
    const SiteTexts& texts = g_program.texts;
    const std::string bbs = texts.bbs_name.empty() ? "Quillhaven BBS" : texts.bbs_name;
    put_centered_glyphs(5, "Call " + bbs + " at " + texts.phone + " for an update.");
    put_centered(8, "May bad things happen to the person who removed the files.");
}

// A first read of 0 announces a scan code, which must be fetched here or it would pass for the
// next key. Unmapped codes can't be told from characters: 59 comes back as ';'.
int read_command_key() {
    const int key = con_read_key();
    if (key != 0) return key;
    const int scan = con_read_key();
    switch (scan) {
        case kScanHome: return '7';
        case kScanUp: return '8';
        case kScanPgUp: return '9';
        case kScanLeft: return '4';
        case kScanRight: return '6';
        case kScanEnd: return '1';
        case kScanDown: return '2';
        case kScanPgDn: return '3';
        default: return scan;
    }
}
