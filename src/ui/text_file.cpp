/*
 * Sends a text file piece by piece through the ANSI interpreter, or draws a red error screen when
 * there is no stream to read. Both ways in meet in show_text_stream, which tells the two cases
 * apart by a null file.
 */
#include "ui/text_file.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "console/console.h"
#include "console/palette.h"
#include "door/site_config.h"
#include "ui/draw.h"

bool show_text_file(const char* name) {
    std::FILE* file = data_file_fopen(name);
    const bool shown = show_text_stream(file);
    // show_text_stream leaves the stream open, so whoever opened it closes it.
    if (file) std::fclose(file);
    return shown;
}

bool show_text_stream(std::FILE* file) {
    if (!file) {
        show_missing_file();
        return false;
    }
    TextReader r{file};
    con_ansi_begin();
    // Each line of up to 1023 characters went out as a C string.
    for (std::string piece; text_read_piece(r, 1023, piece);) con_ansi_write(piece);
    return true;
}

void show_missing_file() {
    con_set_attr(pc_attr(kWhite, kRed, true));
    con_clear();
    put_centered(2, "FILE READ ERROR!");
    con_set_attr(pc_attr(kWhite, kRed));
    put_centered(4, "This copy of the program is incomplete.");
    const SiteTexts& texts = site_texts();
    const std::string bbs = texts.bbs_name.empty() ? "Quillhaven BBS" : texts.bbs_name;
    // Without a phone number the " at " goes too, and the sentence still reads whole.
    const std::string at = texts.phone.empty() ? "" : " at " + texts.phone;
    put_centered_glyphs(5, "Call " + bbs + at + " for an update.");
    put_centered(8, "May bad things happen to the person who removed the files.");
}
