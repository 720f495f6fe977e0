/*
 * Decodes a terminal's byte stream into a grid of PC characters and attributes, and compares that
 * grid with the console's screen model. vt_feed sorts the bytes into glyphs, control codes and
 * escape sequences; colours set by a sequence stay in the VtTerminal and apply to the glyphs after
 * it. Unfinished sequences and UTF-8 characters are kept there too, so output may be fed in pieces
 * cut anywhere. Charset and capture steer the decoding and must be set before the first byte. On
 * the way it records what tests ask about, such as bells, scrolls and colours outside the PC's
 * sixteen.
 */
#include "vt.h"

#include <algorithm>
#include <cstdio>

#include "base/cp437.h"
#include "console/palette.h"

namespace {

// ANSI colour number to PC palette index.
constexpr int kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A missing number counts as 0, so an empty body gives {0} and ";5" gives {0, 5}. Marks such as
// '?' are skipped. The cap keeps a long run of digits from overflowing an int.
std::vector<int> parse_params(std::string_view body) {
    std::vector<int> params{0};
    for (char ch : body) {
        if (ch == ';')
            params.push_back(0);
        else if (ch >= '0' && ch <= '9')
            params.back() = std::min(params.back() * 10 + (ch - '0'), 100000);
    }
    return params;
}

void scroll(VtTerminal& vt) {
    // Goes from the top down, so each row is copied before the next step overwrites it.
    for (int y = 1; y < kScreenRows; y++)
        std::copy(std::begin(vt.cells[y]), std::end(vt.cells[y]), std::begin(vt.cells[y - 1]));
    for (Cell& c : vt.cells[kScreenRows - 1]) c = Cell{' ', 0x07};
    vt.scrolls++;
}

// -1 stands for the terminal's default, shown as 7 on 0, and bold does not brighten a default
// foreground. SGR 1;5;31;44 gives foreground 4 | 8 = 12, background 1 and blink: 0x9C. The
// background must stay below 8, or it would spill into the blink bit.
uint8_t current_attr(VtTerminal& vt) {
    const int fg = vt.fg < 0 ? 7 : vt.fg | (vt.bold ? 8 : 0);
    const int bg = vt.bg < 0 ? 0 : vt.bg;
    return static_cast<uint8_t>(fg | bg << 4 | (vt.blink ? 0x80 : 0));
}

// A blank shows only its background: the foreground of erased cells is the
// terminal's own, and invisible.
void note_colours(VtTerminal& vt, uint8_t ch) {
    if (vt.bg < 0 || (vt.fg < 0 && !screen_cell_is_blank(ch))) vt.default_colour_cells++;
}

void put(VtTerminal& vt, uint8_t ch) {
    // A glyph in the last column leaves the cursor there, and the wrap waits for the next glyph.
    // That way the bottom right cell can be filled without scrolling the screen.
    if (vt.pending_wrap) {
        vt.pending_wrap = false;
        vt.x = 0;
        if (++vt.y == vt.rows) {
            vt.y = vt.rows - 1;
            scroll(vt);
        }
    }
    // The terminal may be larger than the grid: glyphs outside it are dropped, but the cursor
    // still moves on.
    if (vt.x < kScreenCols && vt.y < kScreenRows) {
        vt.cells[vt.y][vt.x] = Cell{ch, current_attr(vt)};
        vt.written[vt.y][vt.x] = true;
        note_colours(vt, ch);
    }
    if (vt.x == vt.cols - 1)
        vt.pending_wrap = true;
    else
        vt.x++;
}

// Erased cells take the current background, and `to_x` is included. The caller must see that `y`
// lies inside the grid.
void erase(VtTerminal& vt, int from_x, int y, int to_x) {
    for (int x = from_x; x <= to_x && x < kScreenCols; x++) {
        vt.cells[y][x] = Cell{' ', current_attr(vt)};
        vt.written[y][x] = true;
        note_colours(vt, ' ');
    }
}

// A PC colour from an extended colour: 256-colour index `n`, or 24-bit
// `rgb`; -1 when it is none of the PC's.
int pc_from_256(int n) {
    // tmux reports colours 8-15 in the 256-colour form.
    if (n < 16) return kPcColour[n & 7] | (n & 8);
    // From 16 up, an index counts only if it is in the palette table, and its place there is the
    // PC colour.
    for (int c = 0; c < 16; c++)
        if (kPcXterm256[c] == n) return c;
    return -1;
}
// Takes exact matches only, so a shade that is off by one counts as foreign.
int pc_from_rgb(uint32_t rgb) {
    for (int c = 0; c < 16; c++)
        if (kPcRgb[c] == rgb) return c;
    return -1;
}

void set_extended(VtTerminal& vt, bool fg, int pc) {
    // Decoding goes on with colour 7, so the counter is the one trace that the colour was wrong.
    if (pc < 0) {
        vt.foreign_colours++;
        pc = 7;
    }
    if (fg)
        vt.fg = pc;
    else
        vt.bg = pc & 7;
}

// Works from left to right, so in 0;1;31 the reset comes before the bold and the colour.
void sgr(VtTerminal& vt, const std::vector<int>& params) {
    for (size_t i = 0; i < params.size(); i++) {
        const int p = params[i];
        if (vt.charset == Charset::kCp437 &&
            !(p == 0 || p == 1 || p == 5 || p == 7 || (p >= 30 && p <= 37) || (p >= 40 && p <= 47)))
            vt.not_ansi_bbs.push_back("SGR " + std::to_string(p));
        if (p == 0) {
            vt.fg = vt.bg = -1;
            vt.bold = vt.blink = false;
        } else if (p == 1) {
            // Kept apart from the colour, so 1;31 and 31;1 both end as colour 12, and a later 22
            // brings back 4.
            vt.bold = true;
        } else if (p == 5) {
            vt.blink = true;
        } else if (p == 22) {
            vt.bold = false;
        } else if (p == 25) {
            vt.blink = false;
        } else if (p >= 30 && p <= 37) {
            vt.fg = kPcColour[p - 30];
        } else if (p == 39) {
            vt.fg = -1;
        } else if (p >= 40 && p <= 47) {
            vt.bg = kPcColour[p - 40];
        } else if (p == 49) {
            vt.bg = -1;
        } else if (p >= 90 && p <= 97) {
            vt.fg = kPcColour[p - 90] | 8;
        } else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
            set_extended(vt, p == 38, pc_from_256(params[i + 2]));
            vt.colour_256++;
            // Skips the colour's own numbers: in 38;5;1 the 5 and the 1 would otherwise switch on
            // blink and bold.
            i += 2;
        } else if ((p == 38 || p == 48) && i + 4 < params.size() && params[i + 1] == 2) {
            const auto rgb =
                static_cast<uint32_t>(params[i + 2] << 16 | params[i + 3] << 8 | params[i + 4]);
            set_extended(vt, p == 38, pc_from_rgb(rgb));
            vt.colour_direct++;
            i += 4;
        }
        if ((p >= 30 && p <= 37) || (p >= 40 && p <= 47) || (p >= 90 && p <= 97))
            vt.colour_params++;
    }
}

void csi(VtTerminal& vt, std::string_view body, char final_byte) {
    const bool is_private = !body.empty() && (body[0] == '?' || body[0] == '>' || body[0] == '=');
    const std::vector<int> p = parse_params(body);
    // A missing or zero count means one: ESC [ A and ESC [ 0 A both go up one row.
    const int n = std::max(p[0], 1);
    // The cursor hidden and shown: SyncTERM and the other BBS clients of
    // today know it, and the older ones skip a sequence they do not know.
    const bool cursor = body == "?25" && (final_byte == 'l' || final_byte == 'h');
    const bool ansi_bbs =
        cursor ||
        (!is_private && std::string_view("HfABCDJKm").find(final_byte) != std::string_view::npos);
    if (vt.charset == Charset::kCp437 && !ansi_bbs)
        vt.not_ansi_bbs.push_back(std::string("CSI ") + std::string(body) + final_byte);
    if (cursor) vt.cursor_shown = final_byte == 'h';
    // Private sequences stop here, so that one ending in m is not read as colours.
    if (is_private) return;
    // A colour change between the last glyph of a row and the next must not cancel the waiting
    // wrap. The other sequences do cancel it.
    if (final_byte != 'm') vt.pending_wrap = false;
    switch (final_byte) {
        case 'H':
        case 'f':
            // Positions count from 1 on the wire and from 0 here, and are held to the terminal's
            // size: on 80 x 25, 5;200 puts the cursor at y 4, x 79.
            vt.y = std::clamp(n, 1, vt.rows) - 1;
            vt.x = std::clamp(p.size() > 1 ? std::max(p[1], 1) : 1, 1, vt.cols) - 1;
            break;
        case 'A': vt.y = std::max(vt.y - n, 0); break;
        case 'B': vt.y = std::min(vt.y + n, vt.rows - 1); break;
        case 'C': vt.x = std::min(vt.x + n, vt.cols - 1); break;
        case 'D': vt.x = std::max(vt.x - n, 0); break;
        case 'J':
            if (p[0] == 2)
                for (int y = 0; y < kScreenRows; y++) erase(vt, 0, y, kScreenCols - 1);
            break;
        case 'K':
            if (p[0] == 0 && vt.y < kScreenRows) erase(vt, vt.x, vt.y, kScreenCols - 1);
            break;
        case 'm': sgr(vt, p); break;
        default: break;
    }
}

void control(VtTerminal& vt, uint8_t ch) {
    switch (ch) {
        case '\r':
            vt.x = 0;
            vt.pending_wrap = false;
            break;
        case '\n':
            // Outside capture mode a line feed keeps the column, as on a raw terminal, and the
            // carriage return must come by itself.
            if (vt.capture) vt.x = 0;
            vt.pending_wrap = false;
            if (++vt.y == vt.rows) {
                vt.y = vt.rows - 1;
                scroll(vt);
            }
            break;
        case '\b':
            // Stops at column 0 and does not go back to the row above.
            if (vt.x > 0) vt.x--;
            vt.pending_wrap = false;
            break;
        case '\a': vt.bells++; break;
        default:
            if (vt.charset == Charset::kCp437)
                vt.not_ansi_bbs.push_back("control " + std::to_string(ch));
            break;
    }
}

void glyph_utf8(VtTerminal& vt, uint8_t byte) {
    vt.utf8 += static_cast<char>(byte);
    const auto lead = static_cast<uint8_t>(vt.utf8[0]);
    const size_t need = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The first byte tells the length, and bytes collect over calls until the character is whole.
    // C3 A9 gives 3 << 6 | 0x29 = 0xE9, which is é.
    if (vt.utf8.size() < need) return;
    char32_t cp = need == 2 ? lead & 0x1F : need == 3 ? lead & 0x0F : lead & 0x07;
    for (size_t i = 1; i < need; i++) cp = (cp << 6) | (static_cast<uint8_t>(vt.utf8[i]) & 0x3F);
    vt.utf8.clear();
    const int ch = cp437_from_unicode(cp);
    put(vt, ch < 0 ? '?' : static_cast<uint8_t>(ch));
}

}  // namespace

void vt_feed(VtTerminal& vt, std::string_view bytes) {
    for (char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        if (!vt.sequence.empty()) {
            vt.sequence += c;
            // Sequences other than ESC [ are noted and dropped after their second byte; whatever
            // follows is read as ordinary text.
            if (vt.sequence.size() == 2 && b != '[') {
                vt.not_ansi_bbs.push_back("ESC " + std::string(1, c));
                vt.sequence.clear();
            } else if (vt.sequence.size() > 2 && b >= 0x40 && b <= 0x7E) {
                // Cuts off ESC [ in front and the final byte behind: of the seven bytes ESC [ 1 ;
                // 3 1 m, the four of 1;31 remain.
                const std::string body = vt.sequence.substr(2, vt.sequence.size() - 3);
                vt.sequence.clear();
                csi(vt, body, c);
            }
        } else if (b == 0x1B) {
            vt.sequence = "\x1b";
        } else if (!vt.utf8.empty() || (vt.charset == Charset::kUtf8 && b >= 0x80)) {
            glyph_utf8(vt, b);
        } else if (vt.charset == Charset::kCp437 && b < 0x20 && render_cp437_byte(b) == b) {
            put(vt, b);  // BBS clients show these as PC glyphs
        } else if (b < 0x20 || b == 0x7F) {
            control(vt, b);
        } else {
            put(vt, b);
        }
    }
}

// Reports the first difference in reading order, with column and row counted from 1, or an empty
// string when there is none.
std::string vt_compare(const VtTerminal& vt, const Screen& screen) {
    for (int y = 0; y < kScreenRows; y++) {
        for (int x = 0; x < kScreenCols; x++) {
            Cell want = screen.cells[y][x];
            // The renderer may send another byte in place of a character, so the wanted one goes
            // through the same mapping before the two are compared.
            if (vt.charset == Charset::kCp437) want.ch = render_cp437_byte(want.ch);
            const Cell& got = vt.cells[y][x];
            if (render_cells_look_same(want, got) || (vt.capture && !vt.written[y][x])) continue;
            char buf[160];
            std::snprintf(buf, sizeof buf,
                          "cell (%d,%d): want char %d attr %02X, terminal shows char %d attr %02X",
                          x + 1, y + 1, want.ch, want.attr, got.ch, got.attr);
            return buf;
        }
    }
    return "";
}
