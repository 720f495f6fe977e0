#include "console/render.h"

#include <gtest/gtest.h>

#include <random>

#include "vt.h"

namespace {

struct Rig {
    Renderer r;
    VtTerminal vt;
    Screen s;
    std::string last;  // bytes of the last frame

    explicit Rig(Charset cs, int terminal_cols = 80) {
        r.charset = cs;
        vt.charset = cs;
        vt.cols = terminal_cols;
    }

    // Renders, feeds the terminal, and checks that it shows the screen.
    void frame() {
        last.clear();
        render_frame(r, s, last);
        vt_feed(vt, last);
        EXPECT_EQ(vt_compare(vt, s), "");
        EXPECT_EQ(vt.x, s.x);
        EXPECT_EQ(vt.y, s.y);
        EXPECT_EQ(vt.default_colour_cells, 0) << "a cell was left in the terminal's own colours";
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

// The terminal shows the screen after every frame of a varied session:
// random screens of every character and attribute, small changes, clears,
// scrolls, on an 80-column terminal and a wider one, in both modes.
TEST(Render, TerminalShowsTheScreenAfterEveryFrame) {
    for (Charset cs : {Charset::kUtf8, Charset::kCp437}) {
        for (int cols : {80, 132}) {
            SCOPED_TRACE(testing::Message()
                         << (cs == Charset::kUtf8 ? "utf8" : "cp437") << " cols " << cols);
            Rig rig(cs, cols);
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

// Bright, blink and colours are spelled as each mode's terminals expect.
TEST(Render, AttributesPerMode) {
    struct Row {
        const char* note;
        Charset cs;
        uint8_t from, to;
        const char* sgr;  // the SGR sent to go from `from` to `to`
    } rows[] = {
        {"utf8 bright uses 90-97", Charset::kUtf8, 0x07, 0x0E, "\x1b[93m"},
        {"utf8 blink on", Charset::kUtf8, 0x07, 0x87, "\x1b[5m"},
        {"utf8 blink off", Charset::kUtf8, 0x87, 0x07, "\x1b[25m"},
        {"utf8 background only", Charset::kUtf8, 0x07, 0x17, "\x1b[44m"},
        {"cp437 bright uses bold", Charset::kCp437, 0x07, 0x0E, "\x1b[1;33m"},
        {"cp437 bold off needs a reset", Charset::kCp437, 0x0E, 0x06, "\x1b[0;33;40m"},
        {"cp437 blink off needs a reset", Charset::kCp437, 0x8F, 0x1F, "\x1b[0;1;37;44m"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        Rig rig(row.cs);
        screen_clear(rig.s, 0x00);
        rig.s.cells[0][0] = Cell{'A', row.from};
        rig.frame();
        rig.s.cells[0][1] = Cell{'B', row.to};
        rig.frame();
        EXPECT_NE(rig.last.find(row.sgr), std::string::npos) << rig.last;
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
