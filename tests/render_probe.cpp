// Shows test screens on a real terminal, for the end-to-end check that a
// terminal shows what the renderer meant.
//
//   render_probe paint NAME MODE         draws the screen's frames on stdout, MODE
//                                        utf8 (the sixteen SGR colours), utf8-256,
//                                        utf8-24bit or cp437
//   render_probe check NAME CAPTURE      compares tmux's capture-pane -p -e -N
//                                        output with the screen's last frame
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "art.h"
#include "console/render.h"
#include "vt.h"

namespace {

// A test screen: a series of frames, each a change to the screen model.
using Frames = std::vector<std::function<void(Screen&)>>;

// The generator's output for a given seed is fixed by the C++ standard, so paint and check, run as
// separate processes, build the same cells. The attribute changes on average once in `colour_run`
// cells, which must not be 0 since it divides.
void random_cells(Screen& s, unsigned seed, int colour_run) {
    std::mt19937 rng(seed);
    uint8_t attr = 0x07;
    for (auto& row : s.cells)
        for (Cell& c : row) {
            if (rng() % colour_run == 0) attr = static_cast<uint8_t>(rng());
            // Gives 32 to 254, so neither a control code nor 255 comes up. The one control code
            // inside that range, 127, is replaced below.
            uint8_t ch = static_cast<uint8_t>(32 + rng() % 223);
            if (ch == 127) ch = '#';
            c = Cell{ch, attr};
        }
}

// Later frames change just part of what earlier ones left, so they must be applied in order to one
// Screen.
Frames screen_frames(const std::string& name) {
    if (name == "busy")
        return {[](Screen& s) { random_cells(s, 1, 3); },
                [](Screen& s) {
                    // Row and column repeat together after 400 steps, so the 300 stars land on 300
                    // different cells, and every attribute from 0 to 255 turns up. Step 30, for
                    // example, writes row 210 % 25 = 10, column 390 % 80 = 70, attribute 0x1E.
                    for (int i = 0; i < 300; i++)
                        s.cells[(i * 7) % 25][(i * 13) % 80] = Cell{'*', static_cast<uint8_t>(i)};
                    s.x = 40;
                    s.y = 12;
                }};
    if (name == "list")
        return {[](Screen& s) {
                    screen_clear(s, 0x1F);
                    for (int y = 8; y < 20; y++)
                        for (int x = 4; x < 30; x++)
                            s.cells[y][x] = Cell{static_cast<uint8_t>('a' + x % 26), 0x1E};
                    for (int i = 0; i < 3; i++)
                        s.cells[8][1 + i] = Cell{static_cast<uint8_t>("-->"[i]), 0x1A};
                },
                [](Screen& s) {
                    // The arrow moves from row 8 to row 15: its old cells must be blanked, or the
                    // model would hold two arrows.
                    for (int i = 0; i < 3; i++) s.cells[8][1 + i] = Cell{' ', 0x1A};
                    for (int i = 0; i < 3; i++)
                        s.cells[15][1 + i] = Cell{static_cast<uint8_t>("-->"[i]), 0x1A};
                    // Counted row by row, this runs from cell 1760 to cell 1999, which is the last
                    // three rows in full.
                    screen_erase(s, 22 * 80, 24 * 80 + 79, 0x75);
                    s.x = s.y = 0;
                }};
    if (name == "art")
        return {[](Screen& s) {
            // Replaces the whole model, cursor included, rather than changing cells. The macro
            // must be a string literal for the path to join up.
            s = advertisement_screen(DIALBOARD_SOURCE_DIR "/testdata/ansi/n-silove.ans");
        }};
    return {};
}

// What the terminal should show after paint: the same frames replayed without a renderer.
Screen final_screen(const std::string& name) {
    Screen s;
    for (auto& f : screen_frames(name)) f(s);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "paint") == 0) {
        Renderer r;
        const std::string mode = argv[3];
        r.charset = mode == "cp437" ? Charset::kCp437 : Charset::kUtf8;
        r.colours = mode == "utf8-256"     ? ColourMode::k256
                    : mode == "utf8-24bit" ? ColourMode::kDirect
                                           : ColourMode::kSixteen;
        Screen s;
        // Renderer and Screen both live across the loop, so a later frame is drawn by the renderer
        // that drew the earlier ones.
        for (auto& f : screen_frames(argv[2])) {
            f(s);
            std::string out;
            render_frame(r, s, out);
            fwrite(out.data(), 1, out.size(), stdout);
            fflush(stdout);
        }
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "check") == 0) {
        std::ifstream in(argv[3], std::ios::binary);
        std::string capture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Every line ends in a line feed, the last one too.
        if (!capture.empty() && capture.back() == '\n') capture.pop_back();
        // Capture mode makes a line feed return to column 0 too, and has vt_compare pass over
        // cells the capture never wrote. The last line feed had to go first, as on the bottom row
        // it would scroll the picture up.
        VtTerminal vt;
        vt.capture = true;
        vt_feed(vt, capture);
        // Looked at before the cells: a foreign colour is decoded as colour 7, so the comparison
        // alone could take it for a real light grey.
        if (vt.foreign_colours > 0) {
            std::fprintf(stderr, "%s: %d colours none of the PC's\n", argv[2], vt.foreign_colours);
            return 1;
        }
        // Default colours decode as 7 on 0, just like attribute 0x07, so the comparison cannot
        // tell them apart either.
        if (vt.default_colour_cells > 0) {
            std::fprintf(stderr, "%s: %d cells in the terminal's default colours\n", argv[2],
                         vt.default_colour_cells);
            return 1;
        }
        const std::string diff = vt_compare(vt, final_screen(argv[2]));
        if (diff.empty()) return 0;
        std::fprintf(stderr, "%s: %s\n", argv[2], diff.c_str());
        return 1;
    }
    std::fprintf(stderr,
                 "usage: render_probe paint NAME utf8|utf8-256|utf8-24bit|cp437 | check NAME "
                 "CAPTURE\n");
    return 2;
}
