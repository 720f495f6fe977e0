/*
 * Drawing helpers that work through the console's current colour and cursor and leave both
 * changed: the notices end in white, the arrow and the board marks in their own colour. The
 * centring functions set no colour, so the caller chooses it first.
 */
#include "ui/draw.h"

#include "console/console.h"

void put_centered(int row, std::string_view text) {
    // A 24-byte text starts at 41 - 12 = 29 and ends in column 52.
    con_goto(41 - static_cast<int>(text.size()) / 2, row);
    con_write(text);
}

void put_centered_glyphs(int row, std::string_view text) {
    con_goto(41 - static_cast<int>(text.size()) / 2, row);
    con_write_glyphs(text);
}

void put_notice(int col, int row, std::string_view text) {
    con_set_color(kLightRed);
    if (col == 0)
        put_centered(row, text);
    else {
        con_goto(col, row);
        con_write(text);
    }
    con_set_color(kWhite);
}

void put_notice_wait(int col, int row, std::string_view text) {
    put_notice(col, row, text);
    con_wait_key();
}

void put_arrow(int column, int row, PcColour colour, bool shown) {
    con_set_color(colour);
    con_goto(draw_arrow_column(column), row);
    con_write(shown ? "-->" : "   ");
}

DrawMark draw_mark(BoardMark mark) {
    switch (mark) {
        case BoardMark::kNeverTried: break;
        case BoardMark::kAnswered: return {0xFB, kLightGreen};
        case BoardMark::kFailing: return {'?', kYellow};
        case BoardMark::kNotAnswering: return {'x', kLightRed};
    }
    return {0, kBlack};
}

void put_board_mark(int col, int row, BoardMark mark) {
    const DrawMark m = draw_mark(mark);
    // Returns before the colour or the cursor is touched, so a never-tried board leaves the
    // console as it was.
    if (m.glyph == 0) return;
    con_set_color(m.colour);
    con_goto(col, row);
    const char glyph = static_cast<char>(m.glyph);
    con_write_glyphs(std::string_view(&glyph, 1));
}

void draw_park_cursor(PcColour colour) {
    con_set_color(colour);
    con_goto(1, 1);
    con_clear_eol();
}
