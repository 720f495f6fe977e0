#include "art.h"

#include <fstream>
#include <iterator>

#include "console/textpath.h"

std::string read_dos_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    for (std::istreambuf_iterator<char> it(in), end; it != end && *it != 26; ++it)
        if (*it != 13) text += *it;
    return text;
}

Screen advertisement_screen(const std::string& path) {
    Screen s;
    screen_clear(s, 0x07);
    TextPath text;
    text_write(text, s, "\n" + read_dos_text(path));
    return s;
}
