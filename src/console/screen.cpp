/*
 * Edits a Screen's cells and cursor in memory; bytes and glyphs reach the scroll through the line
 * feed, and only the scroll moves rows.
 */
#include "console/screen.h"

#include <algorithm>
#include <cstring>

void screen_clear(Screen& s, uint8_t attr) {
    screen_erase(s, 0, kScreenCols * kScreenRows - 1, attr);
    s.x = 0;
    s.y = 0;
}

void screen_erase(Screen& s, int from, int to, uint8_t attr) {
    from = std::max(from, 0);
    to = std::min(to, kScreenCols * kScreenRows - 1);
    for (int i = from; i <= to; i++) s.cells[i / kScreenCols][i % kScreenCols] = Cell{' ', attr};
}

void screen_scroll_up(Screen& s, uint8_t fill) {
    const int bottom = screen_bottom(s);
    // Must come before the move, which overwrites row 0.
    if (s.scrolled) s.scrolled(s.scrolled_context, s.cells[0]);
    // With one row in use this moves nothing, and that row is just blanked.
    std::memmove(&s.cells[0], &s.cells[1], sizeof(s.cells[0]) * static_cast<size_t>(bottom));
    for (Cell& c : s.cells[bottom]) c = Cell{' ', fill};
}

void screen_line_feed(Screen& s, uint8_t fill) {
    // A cursor already below the rows in use also scrolls them, and its y stays put.
    if (s.y >= screen_bottom(s))
        screen_scroll_up(s, fill);
    else
        s.y++;
}

void screen_put_glyph(Screen& s, uint8_t ch, uint8_t attr) {
    s.cells[s.y][s.x] = Cell{ch, attr};
    if (++s.x == kScreenCols) {
        s.x = 0;
        // If this scrolls, the new row takes the glyph's own attribute.
        screen_line_feed(s, attr);
    }
}

void screen_put_char(Screen& s, uint8_t ch, uint8_t attr) {
    switch (ch) {
        case 10: screen_line_feed(s, attr); break;
        case 13: s.x = 0; break;
        case 8:
            if (s.x > 0) s.x--;
            break;
        case 7: s.bells++; break;
        default: screen_put_glyph(s, ch, attr); break;
    }
}
