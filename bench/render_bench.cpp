// Prints the bytes the renderer sends for typical frames, in both output
// modes: what a caller on a slow link pays for a screen and for a keypress.
//
//   render_bench [art.ans ...]
#include <cstdio>
#include <random>
#include <string>

#include "art.h"
#include "base/cp437.h"
#include "console/render.h"

namespace {

const char* mode_name(Charset cs) {
    return cs == Charset::kUtf8 ? "utf8 " : "cp437";
}

// Bytes of the screen's characters alone in the mode's encoding.
size_t encoded_chars(const Screen& s, Charset cs) {
    // Only character bytes count, one per cell in CP437 and the length of the converted text in
    // UTF-8, so report_full's ratio shows what colours and cursor moves add.
    size_t n = 0;
    for (const auto& row : s.cells)
        for (const Cell& c : row)
            n += cs == Charset::kUtf8 ? std::string(cp437_utf8(c.ch)).size() : 1;
    return n;
}

size_t paint(Renderer& r, Screen& s) {
    std::string out;
    render_frame(r, s, out);
    return out.size();
}

void report_full(const char* what, Screen& s) {
    for (Charset cs : {Charset::kUtf8, Charset::kCp437}) {
        // A new renderer for each mode, so that the first paint owes nothing to frames painted in
        // the other one.
        Renderer r;
        r.charset = cs;
        const size_t first = paint(r, s);
        const size_t again = paint(r, s);
        const size_t chars = encoded_chars(s, cs);
        std::printf(
            "%-28s %s  first paint %5zu bytes (%.2f x its %zu character bytes)  repaint %zu\n",
            what, mode_name(cs), first, static_cast<double>(first) / static_cast<double>(chars),
            chars, again);
    }
}

// Every cell a box-drawing or shade character, colours changing every few cells.
Screen busy_screen() {
    Screen s;
    // The fixed seed gives the same screen on every run, which keeps the byte counts comparable.
    std::mt19937 rng(7);
    uint8_t attr = 0x1F;
    for (auto& row : s.cells)
        for (Cell& c : row) {
            if (rng() % 4 == 0) attr = static_cast<uint8_t>(rng() & 0x7F);
            // 0xB0 plus 0 to 47 stays within 0xB0 to 0xDF, CP437's shades and box-drawing
            // characters.
            c = Cell{static_cast<uint8_t>(0xB0 + rng() % 48), attr};
        }
    return s;
}

void report_arrow() {
    for (Charset cs : {Charset::kUtf8, Charset::kCp437}) {
        Renderer r;
        r.charset = cs;
        Screen s;
        screen_clear(s, 0x1F);
        for (int y = 8; y < 20; y++)
            for (int x = 4; x < 38; x++)
                s.cells[y][x] = Cell{static_cast<uint8_t>('A' + (x + y) % 26), 0x1E};
        // Writes columns 1 to 3, left of the text that starts at column 4; `text` must hold at
        // least three characters.
        auto arrow = [&](int y, const char* text) {
            for (int i = 0; i < 3; i++)
                s.cells[y][1 + i] = Cell{static_cast<uint8_t>(text[i]), 0x1A};
        };
        arrow(8, "-->");
        s.x = s.y = 0;
        // This size is dropped: the paint only gives the next frames something to differ from.
        paint(r, s);
        arrow(8, "   ");
        arrow(9, "-->");
        const size_t down = paint(r, s);
        arrow(9, "   ");
        // From row 9 to row 19, again six changed cells, but ten rows apart.
        arrow(19, "-->");
        const size_t far = paint(r, s);
        std::printf("%-28s %s  one row %zu bytes, ten rows %zu bytes (target 40)\n", "arrow move",
                    mode_name(cs), down, far);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Screen busy = busy_screen();
    report_full("busy coloured screen", busy);
    for (int i = 1; i < argc; i++) {
        Screen art = advertisement_screen(argv[i]);
        std::string name = argv[i];
        // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
        // kept; "ads/a.ans" gives 3 + 1 and leaves "a.ans".
        report_full(name.substr(name.find_last_of('/') + 1).c_str(), art);
    }
    report_arrow();
    return 0;
}
