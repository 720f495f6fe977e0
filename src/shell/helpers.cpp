#include "shell/helpers.h"

#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/keys.h"

void put_centered(int row, std::string_view text) {
    con_goto(41 - static_cast<int>(text.size()) / 2, row);
    con_write(text);
}

bool show_text_file(const char* name) {
    std::FILE* f = std::fopen(name, "rb");
    if (!f) {
        show_missing_file();
        return false;
    }
    con_text_begin();
    // Read as a DOS text file: CRs dropped, Ctrl+Z is the end. Each line of
    // up to 1023 characters went out as a C string, so a zero byte hides
    // the rest of its line, its line end included.
    std::string line;
    size_t taken = 0;
    bool hidden = false;
    for (int c; (c = std::fgetc(f)) != EOF && c != 26;) {
        if (c == 13) continue;
        taken++;
        if (c == 0) hidden = true;
        if (!hidden) line += static_cast<char>(c);
        if (c == 10 || taken == 1023) {
            con_text_write(line);
            line.clear();
            taken = 0;
            hidden = false;
        }
    }
    con_text_write(line);
    std::fclose(f);
    return true;
}

void show_missing_file() {
    con_set_attr(0xCF);
    con_clear();
    put_centered(2, "FILE READ ERROR!");
    con_set_attr(0x4F);
    put_centered(4, "This copy of the program is incomplete.");
    put_centered(5, "Call Quillhaven BBS at " + std::string(kQuillhavenPhone) + " for an update.");
    put_centered(8, "May bad things happen to the person who removed the files.");
}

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
