#include "console/render.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

#include "console/palette.h"
#include "vt.h"

namespace {

struct Rig {
    Renderer r;
    VtTerminal vt;
    Screen s;
    std::string last;  // bytes of the last frame

    explicit Rig(Charset cs, int terminal_cols = 80, ColourMode colours = ColourMode::kSixteen) {
        r.charset = cs;
        r.colours = colours;
        vt.charset = cs;
        vt.cols = terminal_cols;
    }

    // Renders, feeds the terminal, and checks that it shows the screen.
    void frame() {
        last.clear();
        render_frame(r, s, last);
        vt_feed(vt, last);
        EXPECT_EQ(vt_compare(vt, s), "");
        EXPECT_EQ(vt.cursor_shown, s.cursor_shown);
        if (s.cursor_shown) {
            EXPECT_EQ(vt.x, s.x);
            EXPECT_EQ(vt.y, s.y);
        }
        EXPECT_EQ(vt.default_colour_cells, 0) << "a cell was left in the terminal's own colours";
        EXPECT_EQ(vt.foreign_colours, 0) << "a colour none of the PC's";
        EXPECT_TRUE(vt.not_ansi_bbs.empty()) << vt.not_ansi_bbs.front();
        EXPECT_EQ(vt.scrolls, 0);
        // Nothing is left to send: the renderer believes what it sent.
        std::string again;
        render_frame(r, s, again);
        EXPECT_EQ(again, "");
    }
};

void fill_random(Screen& s, std::mt19937& rng, int colour_run) {
    std::uniform_int_distribution<int> byte(0, 255);
    uint8_t attr = 0x07;
    for (int y = 0; y < kScreenRows; y++)
        for (int x = 0; x < kScreenCols; x++) {
            if (byte(rng) % colour_run == 0) attr = static_cast<uint8_t>(byte(rng));
            s.cells[y][x] = Cell{static_cast<uint8_t>(byte(rng)), attr};
        }
    s.x = byte(rng) % kScreenCols;
    s.y = byte(rng) % kScreenRows;
}

// The output modes: the character set and, in UTF-8, how colours go out.
struct Mode {
    const char* name;
    Charset cs;
    ColourMode colours;
};
constexpr Mode kModes[] = {
    {"utf8 sixteen", Charset::kUtf8, ColourMode::kSixteen},
    {"utf8 256", Charset::kUtf8, ColourMode::k256},
    {"utf8 24-bit", Charset::kUtf8, ColourMode::kDirect},
    {"cp437", Charset::kCp437, ColourMode::kSixteen},
};

// The terminal shows the screen after every frame of a varied session:
// random screens of every character and attribute, small changes, clears,
// scrolls, the cursor hidden and shown, on an 80-column terminal and a
// wider one, in every mode.
TEST(Render, TerminalShowsTheScreenAfterEveryFrame) {
    for (const Mode& mode : kModes) {
        for (int cols : {80, 132}) {
            SCOPED_TRACE(testing::Message() << mode.name << " cols " << cols);
            Rig rig(mode.cs, cols, mode.colours);
            std::mt19937 rng(42);
            std::uniform_int_distribution<int> any(0, 1999);
            for (int round = 0; round < 6; round++) {
                fill_random(rig.s, rng, round % 2 ? 3 : 40);
                rig.frame();
                for (int change = 0; change < 20; change++) {
                    const int at = any(rng);
                    rig.s.cells[at / 80][at % 80] =
                        Cell{static_cast<uint8_t>(at), static_cast<uint8_t>(at * 7)};
                    rig.s.x = at % 80;
                    rig.s.cursor_shown = change % 7 < 4;
                    rig.frame();
                }
                screen_scroll_up(rig.s, 0x1E);
                rig.frame();
                screen_erase(rig.s, 1000, 1999, 0x4F);
                rig.frame();
                screen_clear(rig.s, 0x17);
                rig.frame();
            }
        }
    }
}

// A terminal of 24 rows shows rows 2 to 25 of the screen, cursor included,
// and never scrolls, through a varied session in both modes.
TEST(Render, TwentyFourRowTerminalShowsRowsTwoToTwentyFive) {
    for (Charset cs : {Charset::kUtf8, Charset::kCp437}) {
        SCOPED_TRACE(cs == Charset::kUtf8 ? "utf8" : "cp437");
        Renderer r;
        r.charset = cs;
        r.top = 1;
        VtTerminal vt;
        vt.charset = cs;
        vt.rows = kScreenRows - 1;
        Screen s;
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> any(0, 1999);
        auto frame = [&] {
            std::string out;
            render_frame(r, s, out);
            vt_feed(vt, out);
            // The screen as the terminal should show it: a row up, and
            // its last row, which the terminal lacks, as the terminal has it.
            Screen shown = s;
            std::copy(&s.cells[1][0], &s.cells[0][0] + kScreenRows * kScreenCols,
                      &shown.cells[0][0]);
            std::copy(std::begin(vt.cells[kScreenRows - 1]), std::end(vt.cells[kScreenRows - 1]),
                      shown.cells[kScreenRows - 1]);
            ASSERT_EQ(vt_compare(vt, shown), "");
            EXPECT_EQ(vt.x, s.x);
            EXPECT_EQ(vt.y, std::max(s.y - 1, 0));
            EXPECT_EQ(vt.scrolls, 0);
        };
        for (int round = 0; round < 4; round++) {
            fill_random(s, rng, round % 2 ? 3 : 40);
            frame();
            for (int change = 0; change < 20; change++) {
                const int at = any(rng);
                s.cells[at / 80][at % 80] =
                    Cell{static_cast<uint8_t>(at), static_cast<uint8_t>(at * 7)};
                s.x = at % 80;
                s.y = at / 80;
                frame();
            }
            screen_clear(s, 0x17);
            frame();
        }
    }
}

// Blocks and half blocks may be drawn another way round; whichever way,
// the terminal shows the same, including a row that ends in full blocks.
TEST(Render, BlocksDrawnAnotherWayLookTheSame) {
    for (Charset cs : {Charset::kUtf8, Charset::kCp437}) {
        Rig rig(cs);
        screen_clear(rig.s, 0x07);
        const uint8_t blocks[] = {0xDB, 0xDC, 0xDF, 0xDD, 0xDE, ' '};
        for (int y = 0; y < 12; y++)
            for (int x = 0; x < kScreenCols; x++)
                rig.s.cells[y][x] =
                    Cell{blocks[(x / 3 + y) % 6], static_cast<uint8_t>(0x15 + y * 0x13 + x / 7)};
        for (int x = 60; x < kScreenCols; x++) rig.s.cells[14][x] = Cell{0xDB, 0x05};
        rig.frame();
        for (int x = 70; x < kScreenCols; x++) rig.s.cells[14][x] = Cell{0xDB, 0x02};
        rig.frame();
    }
}

TEST(Render, UnchangedScreenCostsOnlyTheCursor) {
    Rig rig(Charset::kUtf8);
    screen_clear(rig.s, 0x1F);
    rig.s.cells[5][5] = Cell{'A', 0x1E};
    rig.frame();
    rig.frame();
    EXPECT_EQ(rig.last, "");
    rig.s.x = 10;
    rig.s.y = 3;
    rig.frame();
    EXPECT_EQ(rig.last, "\x1b[4;11H");
}

// Bright, blink and colours are spelled as each mode's terminals expect;
// brown is the PC's brown wherever the terminal is not a PC's.
TEST(Render, AttributesPerMode) {
    struct Row {
        const char* note;
        Charset cs;
        ColourMode colours;
        uint8_t from, to;
        const char* sgr;  // the SGR sent to go from `from` to `to`
    } rows[] = {
        {"utf8 bright uses 90-97", Charset::kUtf8, ColourMode::kSixteen, 0x07, 0x0E, "\x1b[93m"},
        {"utf8 blink on", Charset::kUtf8, ColourMode::kSixteen, 0x07, 0x87, "\x1b[5m"},
        {"utf8 blink off", Charset::kUtf8, ColourMode::kSixteen, 0x87, 0x07, "\x1b[25m"},
        {"utf8 background only", Charset::kUtf8, ColourMode::kSixteen, 0x07, 0x17, "\x1b[44m"},
        {"256: brown is 130, #AF5F00", Charset::kUtf8, ColourMode::k256, 0x07, 0x6F,
         "\x1b[38;5;231;48;5;130m"},
        {"256: light grey from the grey ramp", Charset::kUtf8, ColourMode::k256, 0x6F, 0x07,
         "\x1b[38;5;248;48;5;16m"},
        {"256: blink as ever", Charset::kUtf8, ColourMode::k256, 0x07, 0x87, "\x1b[5m"},
        {"24-bit: brown as the VGA's", Charset::kUtf8, ColourMode::kDirect, 0x07, 0x67,
         "\x1b[48;2;170;85;0m"},
        {"24-bit: yellow", Charset::kUtf8, ColourMode::kDirect, 0x07, 0x0E,
         "\x1b[38;2;255;255;85m"},
        {"cp437 bright uses bold", Charset::kCp437, ColourMode::kSixteen, 0x07, 0x0E, "\x1b[1;33m"},
        {"cp437 bold off needs a reset", Charset::kCp437, ColourMode::kSixteen, 0x0E, 0x06,
         "\x1b[0;33;40m"},
        {"cp437 blink off needs a reset", Charset::kCp437, ColourMode::kSixteen, 0x8F, 0x1F,
         "\x1b[0;1;37;44m"},
        {"cp437 keeps SGR 43 for brown, whatever the colour mode", Charset::kCp437,
         ColourMode::k256, 0x07, 0x67, "\x1b[43m"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        Rig rig(row.cs, 80, row.colours);
        screen_clear(rig.s, 0x00);
        rig.s.cells[0][0] = Cell{'A', row.from};
        rig.frame();
        rig.s.cells[0][1] = Cell{'B', row.to};
        rig.frame();
        EXPECT_NE(rig.last.find(row.sgr), std::string::npos) << rig.last;
    }
}

// Every PC colour goes out in 256-colour mode as the palette's nearest
// fixed colour (the cube and the grey ramp, never 0-15, which users set),
// and in 24-bit mode as itself.
TEST(Render, PcColoursAsTheNearestOfThe256) {
    auto xterm_rgb = [](int n) {
        static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
        if (n >= 232) {
            const int v = 8 + 10 * (n - 232);
            return std::array<int, 3>{v, v, v};
        }
        n -= 16;
        return std::array<int, 3>{kLevels[n / 36], kLevels[n / 6 % 6], kLevels[n % 6]};
    };
    for (int c = 0; c < 16; c++) {
        const std::array<int, 3> pc{static_cast<int>(kPcRgb[c] >> 16),
                                    static_cast<int>(kPcRgb[c] >> 8 & 0xFF),
                                    static_cast<int>(kPcRgb[c] & 0xFF)};
        auto distance = [&](int n) {
            const auto rgb = xterm_rgb(n);
            int d = 0;
            for (int i = 0; i < 3; i++) d += (rgb[i] - pc[i]) * (rgb[i] - pc[i]);
            return d;
        };
        int nearest = 16;
        for (int n = 16; n < 256; n++)
            if (distance(n) < distance(nearest)) nearest = n;
        EXPECT_EQ(kPcXterm256[c], nearest) << "PC colour " << c;
    }
    // The whole screen in every attribute: each decodes back to the PC's.
    for (ColourMode colours : {ColourMode::k256, ColourMode::kDirect}) {
        Rig rig(Charset::kUtf8, 80, colours);
        for (int a = 0; a < 256; a++)
            rig.s.cells[a / 80][a % 80] = Cell{'x', static_cast<uint8_t>(a)};
        rig.frame();
        EXPECT_EQ(rig.vt.colour_params, 0) << "a colour of the terminal's own palette";
        EXPECT_GT(colours == ColourMode::k256 ? rig.vt.colour_256 : rig.vt.colour_direct, 0);
    }
}

// The cursor is hidden once and left where the drawing ends; shown again,
// it goes where the screen has it. A terminal that lost its state is told
// again.
TEST(Render, CursorHiddenAndShown) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        Rig rig(mode.cs, 80, mode.colours);
        screen_clear(rig.s, 0x1F);
        rig.s.cursor_shown = false;
        rig.s.x = 10;
        rig.s.y = 3;
        rig.frame();
        EXPECT_EQ(rig.last.rfind("\x1b[?25l", 0), 0u) << "hidden before the drawing";
        rig.s.cells[5][5] = Cell{'A', 0x1E};
        rig.s.x = 40;
        rig.frame();
        EXPECT_EQ(rig.last.find("\x1b[?25"), std::string::npos) << "said once";
        EXPECT_EQ(rig.vt.x, 6) << "left where the drawing ends";
        EXPECT_EQ(rig.vt.y, 5);
        rig.s.cursor_shown = true;
        rig.frame();
        EXPECT_EQ(rig.last, "\x1b[4;41H\x1b[?25h");
        render_invalidate(rig.r);
        rig.vt.cursor_shown = false;
        rig.frame();
    }
}

TEST(Render, Cp437ModeNeverSendsBytesThatActOnTheClient) {
    Rig rig(Charset::kCp437);
    screen_clear(rig.s, 0x07);
    for (int ch = 0; ch < 256; ch++)
        rig.s.cells[ch / 80][ch % 80] = Cell{static_cast<uint8_t>(ch), 0x07};
    rig.frame();
    std::string text = rig.last;
    // Take out the escape sequences the renderer made; what remains is text.
    for (size_t esc; (esc = text.find('\x1b')) != std::string::npos;) {
        size_t end = esc + 2;
        while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) end++;
        text.erase(esc, end - esc + 1);
    }
    for (char bad : {'\0', '\a', '\b', '\t', '\n', '\f', '\x0e', '\x0f', '\x11', '\x13', '\x18',
                     '\x1a', '\x7f', '\xff'})
        EXPECT_EQ(text.find(bad), std::string::npos)
            << "byte " << static_cast<int>(static_cast<uint8_t>(bad));
}

TEST(Render, BellsRingOnceEach) {
    Rig rig(Charset::kUtf8);
    rig.frame();
    rig.s.bells = 2;
    rig.frame();
    EXPECT_EQ(rig.vt.bells, 2);
    EXPECT_EQ(rig.s.bells, 0);
}

TEST(Render, InvalidateRepaintsEverything) {
    Rig rig(Charset::kUtf8);
    screen_clear(rig.s, 0x1F);
    rig.s.cells[10][10] = Cell{'X', 0x1E};
    rig.frame();
    // The terminal lost its content (a resize, a stop and continue).
    rig.vt = VtTerminal{};
    render_invalidate(rig.r);
    rig.frame();
}

// A list screen's arrow moving from one row to another, as the renderer
// will be asked to do on every cursor key.
TEST(Render, ArrowMoveIsCheap) {
    for (Charset cs : {Charset::kUtf8, Charset::kCp437}) {
        Rig rig(cs);
        screen_clear(rig.s, 0x1F);
        for (int y = 8; y < 20; y++)
            for (int x = 4; x < 30; x++)
                rig.s.cells[y][x] = Cell{static_cast<uint8_t>('a' + x % 26), 0x1E};
        auto arrow = [&](int y, const char* text, uint8_t attr) {
            for (int i = 0; i < 3; i++)
                rig.s.cells[y][1 + i] = Cell{static_cast<uint8_t>(text[i]), attr};
        };
        arrow(8, "-->", 0x1A);
        rig.s.x = rig.s.y = 0;
        rig.frame();
        arrow(8, "   ", 0x1A);
        arrow(9, "-->", 0x1A);
        rig.frame();
        EXPECT_LE(rig.last.size(), 40u) << rig.last;
    }
}

}  // namespace
