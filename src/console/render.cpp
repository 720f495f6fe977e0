#include "console/render.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "base/cp437.h"
#include "console/palette.h"

// BBS clients show most control codes as PC glyphs, but some act on the
// client or the link (bell, backspace, line ends, SO/SI charset shifts,
// XON/XOFF, CAN/SUB, ESC; 255 is telnet's IAC): those go out as a
// look-alike printable character.
uint8_t render_cp437_byte(uint8_t ch) {
    switch (ch) {
        case 0: return ' ';
        case 5: return '*';
        case 7: return 0xF9;
        case 8: return 0xDB;
        case 9: return 'o';
        case 10: return 0xDB;
        case 11: return 'o';
        case 12: return '+';
        case 13: return 'd';
        case 14: return 'd';
        case 15: return '*';
        case 17: return '<';
        case 19: return '!';
        case 24: return '^';
        case 26: return '>';
        case 27: return '<';
        case 127: return '^';
        case 255: return ' ';
        default: return ch;
    }
}

namespace {

int fg_of(int attr) {
    return attr & 0x0F;
}
int bg_of(int attr) {
    return (attr >> 4) & 0x07;
}
bool blink_of(int attr) {
    return (attr & 0x80) != 0;
}

void append_number(std::string& out, int n) {
    char digits[12];
    int len = 0;
    do {
        digits[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0) out += digits[--len];
}

// CSI with one optional numeric parameter; a parameter of 1 is the default
// for the moves we use and is left out.
void append_csi(std::string& out, int n, char final_byte) {
    out += "\x1b[";
    if (n != 1) append_number(out, n);
    out += final_byte;
}

constexpr uint8_t kFullBlock = 0xDB, kUpperHalf = 0xDF, kLowerHalf = 0xDC, kLeftHalf = 0xDD,
                  kRightHalf = 0xDE;

// A half block drawn the other way round: its other half, colours swapped.
uint8_t other_half(uint8_t ch) {
    switch (ch) {
        case kUpperHalf: return kLowerHalf;
        case kLowerHalf: return kUpperHalf;
        case kLeftHalf: return kRightHalf;
        case kRightHalf: return kLeftHalf;
        default: return 0;
    }
}

uint8_t swapped_colours(uint8_t attr) {
    return static_cast<uint8_t>(((attr & 0x07) << 4) | bg_of(attr));
}

// The cell's look in one spelling: a blank keeps only its background, a
// full block in a dim colour is a blank of that background, and of a half
// block's two drawings the one with the upper or left half in front.
Cell canonical(const Cell& c) {
    const bool dim_steady = (c.attr & 0x88) == 0;
    if (screen_cell_is_blank(c.ch)) return Cell{' ', static_cast<uint8_t>(c.attr & 0x70)};
    if (c.ch == kFullBlock && dim_steady) return Cell{' ', static_cast<uint8_t>(c.attr << 4)};
    if ((c.ch == kLowerHalf || c.ch == kRightHalf) && dim_steady)
        return Cell{other_half(c.ch), swapped_colours(c.attr)};
    return c;
}

// An SGR's parameters: at most a reset, two 24-bit colours and blink.
struct SgrParams {
    int v[12];
    int n = 0;
    void add(int p) { v[n++] = p; }
};

// One colour of UTF-8 mode: the foreground (`fg`, 0-15) or the background
// (0-7) as the mode spells it.
void add_colour(ColourMode mode, bool fg, int pc, SgrParams& p) {
    switch (mode) {
        case ColourMode::kSixteen:
            p.add((fg ? 30 : 40) + kPcAnsiColour[pc & 7] + ((pc & 8) ? 60 : 0));
            return;
        case ColourMode::k256:
            p.add(fg ? 38 : 48);
            p.add(5);
            p.add(kPcXterm256[pc]);
            return;
        case ColourMode::kDirect:
            p.add(fg ? 38 : 48);
            p.add(2);
            p.add(static_cast<int>(kPcRgb[pc] >> 16));
            p.add(static_cast<int>(kPcRgb[pc] >> 8 & 0xFF));
            p.add(static_cast<int>(kPcRgb[pc] & 0xFF));
            return;
    }
}

// The parameters of the SGR that takes the terminal from attribute `p`
// (-1: unknown) to `a`.
SgrParams sgr_params(const Renderer& r, int p, int a) {
    SgrParams out;
    if (a == p) return out;
    if (r.charset == Charset::kUtf8) {
        const bool all = p < 0;
        if (all) out.add(0);
        if (all || fg_of(a) != fg_of(p)) add_colour(r.colours, true, fg_of(a), out);
        if (all || bg_of(a) != bg_of(p)) add_colour(r.colours, false, bg_of(a), out);
        if (all ? blink_of(a) : blink_of(a) != blink_of(p)) out.add(blink_of(a) ? 5 : 25);
        return out;
    }
    const int fg_base = 30 + kPcAnsiColour[fg_of(a) & 7];
    const int bg = 40 + kPcAnsiColour[bg_of(a)];
    // ANSI-BBS clients know no 22 or 25: turning bold or blink off takes a
    // reset, after which everything is set again.
    const bool reset =
        p < 0 || ((fg_of(p) & 8) && !(fg_of(a) & 8)) || (blink_of(p) && !blink_of(a));
    if (reset) {
        out.add(0);
        if (fg_of(a) & 8) out.add(1);
        if (blink_of(a)) out.add(5);
        out.add(fg_base);
        out.add(bg);
    } else {
        if ((fg_of(a) & 8) && !(fg_of(p) & 8)) out.add(1);
        if (blink_of(a) && !blink_of(p)) out.add(5);
        if ((fg_of(a) & 7) != (fg_of(p) & 7)) out.add(fg_base);
        if (bg_of(a) != bg_of(p)) out.add(bg);
    }
    return out;
}

std::string sgr_bytes(const Renderer& r, int p, int a) {
    const SgrParams params = sgr_params(r, p, a);
    if (params.n == 0) return "";
    std::string s = "\x1b[";
    for (int i = 0; i < params.n; i++) {
        if (i > 0) s += ';';
        append_number(s, params.v[i]);
    }
    return s + 'm';
}

size_t sgr_length(const Renderer& r, int p, int a) {
    const SgrParams params = sgr_params(r, p, a);
    if (params.n == 0) return 0;
    size_t len = 2 + static_cast<size_t>(params.n);  // ESC [, separators and the final m
    for (int i = 0; i < params.n; i++) len += params.v[i] >= 10 ? (params.v[i] >= 100 ? 3 : 2) : 1;
    return len;
}

// The ways to draw a cell that look like it. What a drawing does not show
// (a blank's foreground and blink, a full block's background) is free: it
// is taken from the attribute before, or from the one wanted next, so that
// one SGR can serve both. Returns how many were put in `out`.
int drawings(const Cell& c, int before, int next, Cell out[4]) {
    const Cell look = canonical(c);
    int n = 0;
    if (look.ch == ' ') {
        for (int from : {before, next}) {
            if (from < 0) from = 0x07;
            out[n++] = Cell{' ', static_cast<uint8_t>((from & 0x8F) | look.attr)};
            out[n++] = Cell{kFullBlock, static_cast<uint8_t>((from & 0x70) | bg_of(look.attr))};
        }
    } else {
        out[n++] = c;
        if (other_half(c.ch) && (c.attr & 0x88) == 0)
            out[n++] = Cell{other_half(c.ch), swapped_colours(c.attr)};
    }
    return n;
}

struct Frame {
    Renderer& r;
    std::string& out;

    // ---- attributes ------------------------------------------------------

    void set_attr(int a) {
        out += sgr_bytes(r, r.sgr, a);
        r.sgr = a;
    }

    // The attribute to erase with to leave `blank`'s background: the
    // terminal's foreground and blink kept.
    int erase_attr(const Cell& blank) const {
        const int keep = r.sgr < 0 ? 0x07 : r.sgr;
        return (keep & 0x8F) | (canonical(blank).attr & 0x70);
    }

    // ---- cursor motion ---------------------------------------------------

    std::string absolute_move(int x, int y) const {
        std::string s = "\x1b[";
        if (y > r.top || x > 0) append_number(s, y - r.top + 1);
        if (x > 0) {
            s += ';';
            append_number(s, x + 1);
        }
        s += 'H';
        return s;
    }

    std::string relative_move(int x, int y) const {
        std::string s;
        const int dy = y - r.cy;
        if (dy > 0 && r.line_feed_moves_down && dy <= 3)
            s.append(static_cast<size_t>(dy), '\n');
        else if (dy > 0)
            append_csi(s, dy, 'B');
        else if (dy < 0)
            append_csi(s, -dy, 'A');

        if (r.cx == x) return s;
        if (x == 0) return s + '\r';
        std::string from_left = "\r";
        append_csi(from_left, x, 'C');
        if (r.cx < 0) return s + from_left;
        std::string direct;
        if (x > r.cx)
            append_csi(direct, x - r.cx, 'C');
        else if (r.cx - x == 1)
            direct = "\b";
        else
            append_csi(direct, r.cx - x, 'D');
        return s + (direct.size() <= from_left.size() ? direct : from_left);
    }

    void move_to(int x, int y) {
        if (r.cx == x && r.cy == y) return;
        std::string best = absolute_move(x, y);
        if (r.cy >= 0) {
            std::string rel = relative_move(x, y);
            if (rel.size() < best.size()) best = rel;
        }
        out += best;
        r.cx = x;
        r.cy = y;
    }

    // ---- cells -----------------------------------------------------------

    size_t glyph_size(uint8_t ch) const {
        return r.charset == Charset::kUtf8 ? std::string_view(cp437_utf8(ch)).size() : 1;
    }

    void put_glyph(uint8_t ch) {
        if (r.charset == Charset::kUtf8)
            out += cp437_utf8(ch);
        else
            out += static_cast<char>(render_cp437_byte(ch));
    }

    // Writes a cell as drawn, the cursor standing on it.
    void put_cell(int x, int y, const Cell& drawn) {
        set_attr(drawn.attr);
        put_glyph(drawn.ch);
        r.front[y][x] = drawn;
        if (++r.cx == kScreenCols) {
            // The terminal may hold the cursor in column 80 or have moved
            // on (a wider terminal, or a client that wraps at once).
            r.cx = -1;
            if (r.charset == Charset::kCp437) r.cy = -1;
        }
    }

    // Writes row[from..to) one after another from the cursor, standing at
    // `from`, choosing for each cell the drawing that makes the fewest
    // bytes over the whole run: the states are the attribute left behind.
    void write_run(const Cell* row, int y, int from, int to) {
        struct State {
            int attr;
            size_t cost;
            int before;  // index of the state at the cell before
            Cell drawn;
        };
        std::vector<std::vector<State>> steps(static_cast<size_t>(to - from));
        const std::vector<State> entry{State{r.sgr, 0, -1, Cell{}}};
        for (int x = from; x < to; x++) {
            // The attribute the next inked cell wants, for the free parts.
            int next = -1;
            for (int k = x + 1; k < to && next < 0; k++)
                if (canonical(row[k]).ch != ' ') next = row[k].attr;
            const auto& prev = x == from ? entry : steps[static_cast<size_t>(x - from - 1)];
            auto& cur = steps[static_cast<size_t>(x - from)];
            for (size_t i = 0; i < prev.size(); i++) {
                Cell options[4];
                const int n = drawings(row[x], prev[i].attr, next, options);
                for (int o = 0; o < n; o++) {
                    const size_t cost = prev[i].cost +
                                        sgr_length(r, prev[i].attr, options[o].attr) +
                                        glyph_size(options[o].ch);
                    auto same = std::find_if(cur.begin(), cur.end(), [&](const State& st) {
                        return st.attr == options[o].attr;
                    });
                    if (same == cur.end())
                        cur.push_back(
                            State{options[o].attr, cost, static_cast<int>(i), options[o]});
                    else if (cost < same->cost)
                        *same = State{options[o].attr, cost, static_cast<int>(i), options[o]};
                }
            }
        }
        std::vector<Cell> plan(static_cast<size_t>(to - from));
        const auto& last = steps.back();
        int at = static_cast<int>(
            std::min_element(last.begin(), last.end(),
                             [](const State& a, const State& b) { return a.cost < b.cost; }) -
            last.begin());
        for (int x = to - 1; x >= from; x--) {
            const State& st = steps[static_cast<size_t>(x - from)][static_cast<size_t>(at)];
            plan[static_cast<size_t>(x - from)] = st.drawn;
            at = st.before;
        }
        for (int x = from; x < to; x++) put_cell(x, y, plan[static_cast<size_t>(x - from)]);
    }

    // Bytes to step the cursor `n` columns right.
    static size_t forward_cost(int n) { return n == 1 ? 3 : n < 10 ? 4 : 5; }

    // ---- whole rows and screens -------------------------------------------

    // The first column from which the row is blanks of one background up to
    // column 80 (kScreenCols when its last cell is not blank).
    static int blank_tail(const Cell* row) {
        int t = kScreenCols;
        const Cell last = canonical(row[kScreenCols - 1]);
        while (t > 0 && last.ch == ' ' && canonical(row[t - 1]) == last) t--;
        return t;
    }

    void erase_line_from(int x, int y, const Cell& blank) {
        move_to(x, y);
        set_attr(erase_attr(blank));
        out += "\x1b[K";
        for (int i = x; i < kScreenCols; i++)
            r.front[y][i] = Cell{' ', static_cast<uint8_t>(r.sgr)};
    }

    void draw_row(const Cell* row, int y) {
        const int tail = blank_tail(row);
        int first_changed_in_tail = -1, changed_in_tail = 0;
        for (int x = tail; x < kScreenCols; x++) {
            if (render_cells_look_same(r.front[y][x], row[x])) continue;
            if (first_changed_in_tail < 0) first_changed_in_tail = x;
            changed_in_tail++;
        }
        // Erasing costs a move and three bytes; writing blanks one byte each.
        const bool erase_tail = changed_in_tail > 3;
        const int end = erase_tail ? first_changed_in_tail : kScreenCols;
        // Changed cells close together make one run, the cells between them
        // written again when that is cheaper than stepping over them.
        int x = 0;
        while (x < end) {
            if (render_cells_look_same(r.front[y][x], row[x])) {
                x++;
                continue;
            }
            int run_end = x + 1;
            for (int next = run_end; next < end; next++) {
                if (render_cells_look_same(r.front[y][next], row[next])) continue;
                size_t gap = 0;
                for (int g = run_end; g < next; g++)
                    gap += canonical(row[g]).ch == ' ' ? 1 : glyph_size(row[g].ch);
                if (gap > forward_cost(next - run_end)) break;
                run_end = next + 1;
            }
            move_to(x, y);
            write_run(row, y, x, run_end);
            x = run_end;
        }
        if (erase_tail) erase_line_from(first_changed_in_tail, y, row[kScreenCols - 1]);
    }

    // Clears the whole terminal to the screen's most common blank background
    // when that saves bytes, or when what the terminal shows is unknown.
    void maybe_clear(const Screen& s) {
        int blanks[8] = {};
        int changed = 0;
        for (int y = r.top; y < kScreenRows; y++) {
            for (int x = 0; x < kScreenCols; x++) {
                const Cell& c = s.cells[y][x];
                const Cell look = canonical(c);
                if (look.ch == ' ') blanks[bg_of(look.attr)]++;
                if (!r.front_valid || !render_cells_look_same(r.front[y][x], c)) changed++;
            }
        }
        const int bg = static_cast<int>(std::max_element(blanks, blanks + 8) - blanks);
        const int left_after_clear = kScreenCols * (kScreenRows - r.top) - blanks[bg];
        if (r.front_valid && changed - left_after_clear < 2 * kScreenCols) return;

        set_attr(erase_attr(Cell{' ', static_cast<uint8_t>(bg << 4)}));
        out += "\x1b[2J";
        for (auto& row : r.front)
            for (Cell& c : row) c = Cell{' ', static_cast<uint8_t>(r.sgr)};
        r.front_valid = true;
        // ANSI.SYS homes the cursor on a clear, xterm leaves it.
        r.cx = r.cy = -1;
    }
};

}  // namespace

bool render_cells_look_same(const Cell& a, const Cell& b) {
    return canonical(a) == canonical(b);
}

void render_invalidate(Renderer& r) {
    r.front_valid = false;
    r.cx = r.cy = -1;
    r.sgr = -1;
    r.cursor_shown = -1;
}

void render_frame(Renderer& r, Screen& screen, std::string& out) {
    Frame f{r, out};
    // Hidden before the drawing, so that it never flickers across the screen.
    if (!screen.cursor_shown && r.cursor_shown != 0) {
        out += "\x1b[?25l";
        r.cursor_shown = 0;
    }
    f.maybe_clear(screen);
    for (int y = r.top; y < kScreenRows; y++) f.draw_row(screen.cells[y], y);
    if (screen.cursor_shown) {
        // A cursor on a row the terminal lacks stands on its first row.
        f.move_to(screen.x, std::max(screen.y, r.top));
        if (r.cursor_shown != 1) {
            out += "\x1b[?25h";
            r.cursor_shown = 1;
        }
    }
    out.append(static_cast<size_t>(std::min(screen.bells, 3)), '\a');
    screen.bells = 0;
}

void render_reset_colours(Renderer& r, std::string& out) {
    out += "\x1b[0m";
    r.sgr = -1;
}
