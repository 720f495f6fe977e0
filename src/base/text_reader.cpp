/*
 * Takes bytes up to a line end, `max` or the end of the file, which stays set once met.
 */
#include "base/text_reader.h"

#include <algorithm>
#include <utility>

bool text_read_piece(TextReader& r, size_t max, std::string& piece) {
    std::string raw;
    while (!r.ended && raw.size() < max) {
        int c = EOF;
        if (r.left > 0) {
            c = std::fgetc(r.file);
            r.left--;
        }
        if (c == EOF || c == 26) {
            r.ended = true;
            break;
        }
        if (c == 13) continue;
        raw += static_cast<char>(c);
        if (c == 10) break;
    }
    if (raw.empty()) return false;
    // Without a zero byte find gives npos, and min then keeps the full length.
    raw.resize(std::min(raw.size(), raw.find('\0')));
    piece = std::move(raw);
    return true;
}
