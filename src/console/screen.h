// The screen model: 80 x 25 cells of a PC text console, each a CP437
// character byte and an attribute byte, with a cursor.
//
// Everything the program shows is drawn into a Screen first; only the
// renderer (render.h) turns a Screen into bytes for a real terminal.
//
// Attribute byte: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
// Coordinates here are 0-based (x = column - 1, y = row - 1).
#pragma once

#include <cstdint>

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRows = 25;

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

/// Called with the top row just before a scroll drops it: how a picture of
/// a text taller than the screen keeps what scrolled away.
using ScrolledRow = void (*)(void* context, const Cell (&row)[kScreenCols]);

struct Screen {
    Cell cells[kScreenRows][kScreenCols];
    int x = 0;                       ///< cursor column, 0-79
    int y = 0;                       ///< cursor row, 0-24
    int bells = 0;                   ///< bells rung and not yet sent to the terminal
    bool cursor_shown = true;        ///< false: the terminal hides its cursor
    ScrolledRow scrolled = nullptr;  ///< none on the console's own screen
    void* scrolled_context = nullptr;
    /// Rows in use from the top: where a line feed scrolls and the cursor
    /// stops. The console's own screen uses all 25; a shadow of a shorter
    /// terminal's screen (a call's) scrolls at that terminal's bottom.
    int rows = kScreenRows;
};

/// Blanks every cell in `attr` and homes the cursor.
void screen_clear(Screen& s, uint8_t attr);

/// Blanks the cells from linear position `from` to `to` inclusive
/// (position = y * 80 + x), clamped to the screen. The cursor stays.
void screen_erase(Screen& s, int from, int to, uint8_t attr);

/// Scrolls the rows in use up one; the new bottom row is blank in `fill`.
void screen_scroll_up(Screen& s, uint8_t fill);

/// Moves the cursor down one row, scrolling on the bottom row in use.
void screen_line_feed(Screen& s, uint8_t fill);

/// Writes `ch` as a glyph at the cursor and advances. A character written
/// in column 80 moves the cursor to column 1 of the next row at once,
/// scrolling when it was the bottom-right cell.
void screen_put_glyph(Screen& s, uint8_t ch, uint8_t attr);

/// Writes one byte the way the console does: 10 down, 13 to column 1,
/// 8 left (never past column 1), 7 rings the bell; anything else is a glyph.
void screen_put_char(Screen& s, uint8_t ch, uint8_t attr);

/// The bottom row in use, 0-based: `rows` kept within the model.
inline int screen_bottom(const Screen& s) {
    return (s.rows < 1 ? 1 : s.rows > kScreenRows ? kScreenRows : s.rows) - 1;
}

/// True for characters that show no ink: blank, NUL and CP437's 255.
inline bool screen_cell_is_blank(uint8_t ch) {
    return ch == ' ' || ch == 0 || ch == 255;
}
