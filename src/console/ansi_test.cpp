/*
 * Feeds byte strings to ansi_write and compares the resulting screen with tables of expected text,
 * cursor, bells and attributes. Each case starts with a fresh AnsiInterpreter and Screen, so
 * nothing carries over from the case before. Tables count columns and rows from 1, while the
 * screen model counts from 0, and the helpers convert between them. The last two tests also replay
 * their input one byte at a time and demand an identical screen, which shows that the parser keeps
 * its whole state between writes. The final test compares two art files with dumps stored beside
 * them.
 */
#include "console/ansi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "art.h"
#include "base/cp437.h"

using namespace std::string_literals;

namespace {

// The screen's rows as bytes, trailing blanks and trailing empty rows left
// out, joined by newlines: what a reader would see of the text.
std::string visible(const Screen& s) {
    std::vector<std::string> rows;
    for (const auto& row : s.cells) {
        std::string line;
        for (const Cell& c : row) line += static_cast<char>(c.ch);
        // On a row of nothing but blanks find_last_not_of returns npos, and npos + 1 wraps to 0,
        // so the whole row is erased. Only the blank character is trimmed: a NUL or other control
        // glyph at the end of a row stays and must appear in the expected text.
        line.erase(line.find_last_not_of(' ') + 1);
        rows.push_back(line);
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    std::string out;
    // Leading and inner empty rows survive as bare newlines, so text on row 24 alone comes out as
    // 23 newlines and then the text. An untouched screen gives an empty string.
    for (size_t i = 0; i < rows.size(); i++) out += (i ? "\n" : "") + rows[i];
    return out;
}

// Takes the 1-based column and row of the case tables, column first, although CUP sequences name
// the row first: after ESC[5;10H the call is expect_cursor(s, 10, 5).
void expect_cursor(const Screen& s, int col, int row) {
    EXPECT_EQ(s.x + 1, col) << "cursor column";
    EXPECT_EQ(s.y + 1, row) << "cursor row";
}

// The ASSERT leaves this helper at the first differing cell, so one shift in the picture doesn't
// report up to 2000 failures. It doesn't stop the calling test, which goes on to its next case.
void expect_same_screen(const Screen& a, const Screen& b) {
    for (int y = 0; y < kScreenRows; y++)
        for (int x = 0; x < kScreenCols; x++)
            ASSERT_EQ(a.cells[y][x], b.cells[y][x]) << "column " << x + 1 << " row " << y + 1;
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.bells, b.bells);
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; i++) out += s;
    return out;
}

// Covers bytes outside any sequence. The expected cursor matters as much as the text, because
// visible() drops trailing blanks and empty rows and so can't show where the next glyph would
// land.
TEST(AnsiInterpreter, ControlsLineEndsWrapAndScroll) {
    struct Case {
        const char* note;
        std::string input;
        std::string text;
        int col, row;
        // Rows that leave this out expect 0, so they also check that nothing rang.
        int bells = 0;
    };
    // 26 lines joined by 25 line ends are one more than the screen holds. The last line end
    // scrolls L1 away, leaving L2 to L26 and the cursor after "L26", at column 4 of row 25.
    std::string lines;
    for (int i = 1; i <= 26; i++) lines += (i > 1 ? "\nL" : "L") + std::to_string(i);
    std::string lines_2_to_26;
    for (int i = 2; i <= 26; i++) lines_2_to_26 += (i > 2 ? "\nL" : "L") + std::to_string(i);
    const std::string x80(80, 'x');

    // A glyph in column 80 has already moved the cursor to the next row, so a following line end
    // starts from row 2 and lands on row 3, leaving a blank row. For the tab after 75 glyphs, x is
    // 75 and the stop is min(80, 79): four blanks are written, and the second tab finds x already
    // at 79. The strings with \0 need the s suffix, or they would end at the NUL. CAN and SUB
    // print here because they cancel only inside a sequence.
    const Case cases[] = {
        {"10 acts as 13 10", "ab\ncd", "ab\ncd", 3, 2},
        {"13 returns to column 1", "abc\rX", "Xbc", 2, 1},
        {"8 steps left, never past column 1", "abc\b\bX\b\b\b\bY", "YXc", 2, 1},
        {"7 rings and writes nothing", "a\a\ab", "ab", 3, 1, 2},
        {"tab writes blanks to the next multiple-of-8 column", "a\tb\tc", "a       b       c", 18,
         1},
        {"tab blanks what it passes over", "abcdefghij\r\tX", "        Xj", 10, 1},
        {"tab from column 76 stops at column 80, another does nothing",
         std::string(75, 'x') + "\t\tY", std::string(75, 'x') + "    Y", 1, 2},
        {"a glyph in column 80 moves on at once", x80 + "y", x80 + "\ny", 2, 2},
        {"column 80 then a line end leaves a blank row", x80 + "\nY", x80 + "\n\nY", 2, 3},
        {"column 80 then 13 stays on the next row", x80 + "\rY", x80 + "\nY", 2, 2},
        {"line ends scroll at row 25", lines, lines_2_to_26, 4, 25},
        {"the bottom-right glyph scrolls", "top\x1b[25;80HZ",
         std::string(23, '\n') + std::string(79, ' ') + "Z", 1, 25},
        {"other controls, NUL and DEL are glyphs", "\x01\0\x0c\x18\x1a\x1c\x7f"s,
         "\x01\0\x0c\x18\x1a\x1c\x7f"s, 8, 1},
        {"bytes 0x80-0xFF are glyphs, 0x9B too", "\x80\x9b\xb0\xdb\xff", "\x80\x9b\xb0\xdb\xff", 6,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        AnsiInterpreter path;
        Screen s;
        ansi_write(path, s, c.input);
        EXPECT_EQ(visible(s), c.text);
        expect_cursor(s, c.col, c.row);
        EXPECT_EQ(s.bells, c.bells);
    }
}

// Both ways of scrolling are tried, by a line end on row 25 and by a glyph in the last cell. In
// the second case "bottom" fills columns 75 to 80, so its final m triggers the scroll.
TEST(AnsiInterpreter, ScrollingFillsTheNewRowInThePathsAttribute) {
    struct Case {
        const char* note;
        std::string input;
        std::string text;
    };
    const Case cases[] = {
        {"line end on row 25", "\x1b[44m\x1b[25;1Hbottom\n", std::string(23, '\n') + "bottom"},
        {"glyph in the bottom-right cell", "\x1b[44m\x1b[25;75Hbottom",
         std::string(23, '\n') + std::string(74, ' ') + "bottom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        AnsiInterpreter path;
        Screen s;
        ansi_write(path, s, c.input);
        EXPECT_EQ(visible(s), c.text);
        // Blue is PC colour 1, so the attribute is 1 << 4 | 7 = 0x17. A row filled with the
        // default 0x07 would look just as blank in visible(), hence the check of the cells
        // themselves.
        for (const Cell& cell : s.cells[kScreenRows - 1]) ASSERT_EQ(cell, (Cell{' ', 0x17}));
        expect_cursor(s, 1, 25);
    }
}

// Attributes are blink in bit 7, background in bits 4 to 6, intensity in bit 3 and foreground in
// bits 0 to 2. ANSI and PC number the colours differently: ANSI red is 1 but PC red is 4, so 31
// gives 0x04.
TEST(AnsiInterpreter, ColoursComposeThePcAttribute) {
    struct Case {
        const char* note;
        const char* sgr;
        uint8_t attr;
    };
    // For 1;31;44;7 the foreground is 4 and the background 1. Reversing swaps them to 1 on 4, and
    // brightness stays with the foreground: 1 | 8 | 4 << 4 = 0x49. With 8 instead of 7 both become
    // 1 and brightness is dropped, giving 0x11. In 38;2;1;5;7;31 the type and its three values are
    // skipped, so the 5 and 7 neither blink nor reverse and only 31 counts.
    const Case cases[] = {
        {"fresh path is light grey on black", "", 0x07},
        {"1 bright", "\x1b[1m", 0x0F},
        {"5 blink is bit 7", "\x1b[5m", 0x87},
        {"6 blinks too", "\x1b[6m", 0x87},
        {"7 reverse", "\x1b[7m", 0x70},
        {"reverse keeps bright on the foreground", "\x1b[1;7m", 0x78},
        {"reverse swaps colours, bright stays", "\x1b[1;31;44;7m", 0x49},
        {"reverse with blink", "\x1b[5;7m", 0xF0},
        {"8 conceals: foreground in the background colour", "\x1b[1;31;44;8m", 0x11},
        {"28 reveals", "\x1b[8m\x1b[28m", 0x07},
        {"30 black", "\x1b[30m", 0x00},
        {"31 red is PC 4", "\x1b[31m", 0x04},
        {"32 green is PC 2", "\x1b[32m", 0x02},
        {"33 yellow (brown) is PC 6", "\x1b[33m", 0x06},
        {"34 blue is PC 1", "\x1b[34m", 0x01},
        {"35 magenta is PC 5", "\x1b[35m", 0x05},
        {"36 cyan is PC 3", "\x1b[36m", 0x03},
        {"37 white is PC 7", "\x1b[37m", 0x07},
        {"40 black background", "\x1b[40m", 0x07},
        {"41 red background", "\x1b[41m", 0x47},
        {"42 green background", "\x1b[42m", 0x27},
        {"43 brown background", "\x1b[43m", 0x67},
        {"44 blue background", "\x1b[44m", 0x17},
        {"45 magenta background", "\x1b[45m", 0x57},
        {"46 cyan background", "\x1b[46m", 0x37},
        {"47 white background", "\x1b[47m", 0x77},
        {"1 with 30 is dark grey", "\x1b[1;30m", 0x08},
        {"order within one SGR does not matter", "\x1b[31;1m", 0x0C},
        {"90 bright black", "\x1b[90m", 0x08},
        {"91 bright red", "\x1b[91m", 0x0C},
        {"97 bright white", "\x1b[97m", 0x0F},
        {"22 ends bold but a 90s colour stays bright", "\x1b[91m\x1b[22m", 0x0C},
        {"31 after 91 is dark red again", "\x1b[91m\x1b[31m", 0x04},
        {"104 blue background", "\x1b[104m", 0x17},
        {"107 white background, never bright", "\x1b[107m", 0x77},
        {"22 bright off", "\x1b[1;31m\x1b[22m", 0x04},
        {"25 blink off", "\x1b[5;31m\x1b[25m", 0x04},
        {"27 reverse off", "\x1b[7;31m\x1b[27m", 0x04},
        {"39 default foreground", "\x1b[32;45m\x1b[39m", 0x57},
        {"49 default background", "\x1b[32;45m\x1b[49m", 0x02},
        {"0 resets everything", "\x1b[1;5;7;8;31;44m\x1b[0m", 0x07},
        {"empty SGR is 0", "\x1b[1;31m\x1b[m", 0x07},
        {"empty parameter is 0", "\x1b[1;31m\x1b[;32m", 0x02},
        {"unknown parameters are ignored", "\x1b[2;3;4;31;53;1;99m", 0x0C},
        {"256-colour arguments are not read as attributes", "\x1b[38;5;1m", 0x07},
        {"truecolour arguments are skipped, then 31 applies", "\x1b[38;2;1;5;7;31m", 0x04},
        {"background extended colour skipped", "\x1b[48;5;7;1m", 0x0F},
        {"colours stay across SGRs", "\x1b[31m\x1b[44m\x1b[1m", 0x1C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        AnsiInterpreter path;
        Screen s;
        // The "a" goes out before the SGR and the "X" after it, so one write shows both that
        // existing cells keep 0x07 and that new ones take the composed attribute.
        ansi_write(path, s, std::string("a") + c.sgr + "X");
        EXPECT_EQ(visible(s), "aX");
        EXPECT_EQ(s.cells[0][0].attr, 0x07) << "an SGR leaves written cells alone";
        EXPECT_EQ(s.cells[0][1].attr, c.attr);
        EXPECT_EQ(path.attr, c.attr);
    }
}

TEST(AnsiInterpreter, CursorMovesAreClampedAndNeverScroll) {
    struct Case {
        const char* note;
        const char* input;
        int col, row;
    };
    // CSI digits are clamped to 9999 as each one arrives, so a 20-digit number can't overflow, and
    // the move then clamps again to the screen. Literals are broken after \x1b where a hex digit
    // follows: "\x1b7" would be read as one longer hex escape instead of ESC and 7.
    const Case cases[] = {
        {"CUP row;col", "\x1b[5;10H", 10, 5},
        {"f is CUP too", "\x1b[5;10f", 10, 5},
        {"CUP alone homes", "\x1b[5;10H\x1b[H", 1, 1},
        {"missing column is 1", "\x1b[5H", 1, 5},
        {"empty row is 1", "\x1b[;10H", 10, 1},
        {"zeros count as 1", "\x1b[0;0H", 1, 1},
        {"clamped to the screen", "\x1b[99;200H", 80, 25},
        {"huge numbers are clamped, not overflowed",
         "\x1b[99999999999999999999;99999999999999999999H", 80, 25},
        {"A up", "\x1b[10;10H\x1b[3A", 10, 7},
        {"A defaults to 1", "\x1b[10;10H\x1b[A", 10, 9},
        {"A 0 means 1", "\x1b[10;10H\x1b[0A", 10, 9},
        {"A stops at row 1", "\x1b[10;10H\x1b[99A", 10, 1},
        {"B down", "\x1b[10;10H\x1b[2B", 10, 12},
        {"B stops at row 25 without scrolling", "\x1b[10;10H\x1b[99B", 10, 25},
        {"C forward", "\x1b[10;10H\x1b[5C", 15, 10},
        {"C stops at column 80 without wrapping", "\x1b[10;10H\x1b[99C", 80, 10},
        {"C with a huge count", "\x1b[10;10H\x1b[99999999999999999999C", 80, 10},
        {"D back", "\x1b[10;10H\x1b[4D", 6, 10},
        {"D stops at column 1", "\x1b[10;10H\x1b[99D", 1, 10},
        {"s saves, u restores", "\x1b[5;6H\x1b[s\x1b[20;30H\x1b[u", 6, 5},
        {"u without s goes home", "\x1b[20;30H\x1b[u", 1, 1},
        {"ESC 7 saves, ESC 8 restores",
         "\x1b[5;6H\x1b"
         "7\x1b[20;30H\x1b"
         "8",
         6, 5},
        {"ESC 7 and ESC[u share the slot",
         "\x1b[5;6H\x1b"
         "7\x1b[20;30H\x1b[u",
         6, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        AnsiInterpreter path;
        Screen s;
        ansi_write(path, s, "top");
        // Back to the top left corner, so every case starts at 1,1. The "top" left on row 1 is the
        // witness: a scroll would carry it off the screen, and a move that wrote blanks could
        // overwrite it.
        s.x = 0;
        ansi_write(path, s, c.input);
        EXPECT_EQ(visible(s), "top") << "nothing written, nothing scrolled";
        expect_cursor(s, c.col, c.row);
    }
}

// Every cell of the screen is checked, so an erase that reaches too far fails just like one that
// stops short.
TEST(AnsiInterpreter, ErasesUseThePathsAttribute) {
    struct Case {
        const char* note;
        const char* input;                       // each starts at column 10 of row 5 in blue
        int from_col, from_row, to_col, to_row;  // inclusive; from after to: nothing
        int col, row;
    };
    // ED 3 erases nothing, which its row expresses as a range that ends before it starts: from is
    // index 1 and to is index 0. In the last case 99C is clamped to column 80, so K covers the
    // single index 4 * 80 + 79 = 399.
    const Case cases[] = {
        {"ED 2 blanks the screen and homes the cursor", "\x1b[2J", 1, 1, 80, 25, 1, 1},
        {"ED 0 cursor to end, cursor stays", "\x1b[0J", 10, 5, 80, 25, 10, 5},
        {"ED defaults to 0", "\x1b[J", 10, 5, 80, 25, 10, 5},
        {"ED 1 start to cursor", "\x1b[1J", 1, 1, 10, 5, 10, 5},
        {"ED 3 is not known: nothing", "\x1b[3J", 2, 1, 1, 1, 10, 5},
        {"EL 0 cursor to end of line", "\x1b[0K", 10, 5, 80, 5, 10, 5},
        {"EL defaults to 0", "\x1b[K", 10, 5, 80, 5, 10, 5},
        {"EL 1 start of line to cursor", "\x1b[1K", 1, 5, 10, 5, 10, 5},
        {"EL 2 whole line", "\x1b[2K", 1, 5, 80, 5, 10, 5},
        {"EL 0 in column 80 blanks just that cell", "\x1b[99C\x1b[K", 80, 5, 80, 5, 80, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        AnsiInterpreter path;
        Screen s;
        // Filled with a visible glyph in another colour than the path's, so an erased cell differs
        // from an untouched one in both character and attribute.
        for (auto& row : s.cells)
            for (Cell& cell : row) cell = Cell{'x', 0x07};
        ansi_write(path, s, std::string("\x1b[44m\x1b[5;10H") + c.input);
        // Ranges become cell indices that run on across row ends, as the erases do: column 10 of
        // row 5 is 4 * 80 + 9 = 329.
        const int from = (c.from_row - 1) * kScreenCols + c.from_col - 1;
        const int to = (c.to_row - 1) * kScreenCols + c.to_col - 1;
        for (int i = 0; i < kScreenRows * kScreenCols; i++) {
            const Cell want = i >= from && i <= to ? Cell{' ', 0x17} : Cell{'x', 0x07};
            ASSERT_EQ(s.cells[i / kScreenCols][i % kScreenCols], want)
                << "column " << i % kScreenCols + 1 << " row " << i / kScreenCols + 1;
        }
        expect_cursor(s, c.col, c.row);
    }
}

// Broken, hostile and split sequences: nothing of a sequence may land on the
// screen, and the screen and cursor stay sound. Every input is also fed one
// byte at a time, which must make no difference.
TEST(AnsiInterpreter, MalformedAndHostileSequencesAreSwallowed) {
    // The attribute to the left of the cursor is that of the last glyph written. It shows whether
    // a sequence took effect, which text and cursor alone can't tell for an SGR.
    struct Case {
        const char* note;
        std::vector<std::string> writes;
        std::string text;
        int col, row;
        uint8_t last_attr;  // of the cell left of the cursor
    };
    // Of 20 parameters the 31 comes last and is dropped, leaving only bright: 0x0F. After 70 zeros
    // the value would still be 31, so the 0x07 there proves that the length limit discarded the
    // sequence. A line end inside a CSI moves the cursor at once without disturbing the digits: 3,
    // line end, 1 still makes 31, and B lands red on row 2.
    const Case cases[] = {
        {"CSI cut at the end of a write goes on in the next",
         {"A\x1b[1;3", "1mB"},
         "AB",
         3,
         1,
         0x0C},
        {"ESC alone at the end of a write", {"A\x1b", "[2JB"}, "B", 2, 1, 0x07},
        {"string cut between writes", {"A\x1b]0;ti", "tle\a", "B"}, "AB", 3, 1, 0x07},
        {"20 parameters: the first 16 count",
         {"A\x1b[" + repeat("1;", 19) + "31mB"},
         "AB",
         3,
         1,
         0x0F},
        {"100 parameters: too long, swallowed undone",
         {"A\x1b[" + repeat("31;", 99) + "1mB"},
         "AB",
         3,
         1,
         0x07},
        {"a 20-digit parameter", {"A\x1b[99999999999999999999mB"}, "AB", 3, 1, 0x07},
        {"a CSI over 64 bytes is swallowed undone",
         {"A\x1b[" + std::string(70, '0') + "31mB"},
         "AB",
         3,
         1,
         0x07},
        {"ESC inside a CSI starts a new one", {"A\x1b[1;3\x1b[32mB"}, "AB", 3, 1, 0x02},
        {"ESC ESC [", {"A\x1b\x1b[31mB"}, "AB", 3, 1, 0x04},
        {"CAN cancels a CSI", {"A\x1b[1;31\x18mB"}, "AmB", 4, 1, 0x07},
        {"SUB cancels a CSI", {"A\x1b[1;31\x1amB"}, "AmB", 4, 1, 0x07},
        {"line end inside a CSI acts", {"A\x1b[3\n1mB"}, "A\nB", 2, 2, 0x04},
        {"other controls inside a CSI are dropped",
         {"A\x1b[3\x01\x0c"
          "1mB"},
         "AB",
         3,
         1,
         0x04},
        {"byte 0x80+ ends a CSI unused", {"A\x1b[31\xdbmB"}, "AmB", 4, 1, 0x07},
        {"byte 0x80+ ends an ESC",
         {"A\x1b\xdb"
          "B"},
         "AB",
         3,
         1,
         0x07},
        {"OSC title ended by BEL", {"A\x1b]0;My title\aB"}, "AB", 3, 1, 0x07},
        {"OSC ended by ST", {"A\x1b]2;title\x1b\\B"}, "AB", 3, 1, 0x07},
        {"OSC longer than any cap",
         {"A\x1b]0;" + std::string(5000, 't') + "\aB"},
         "AB",
         3,
         1,
         0x07},
        {"line ends inside an OSC do nothing", {"A\x1b]0;a\nb\r\aB"}, "AB", 3, 1, 0x07},
        {"ESC other than ST ends a string and starts a sequence",
         {"A\x1b]0;t\x1b[31mB"},
         "AB",
         3,
         1,
         0x04},
        {"CAN cancels a string",
         {"A\x1b]0;t\x18"
          "B"},
         "AB",
         3,
         1,
         0x07},
        {"DCS string", {"A\x1bPq#0;2;0;0;0#1!7~-\x1b\\B"}, "AB", 3, 1, 0x07},
        {"SOS, PM and APC strings", {"A\x1bXsos\x1b\\\x1b^pm\a\x1b_apc\x1b\\B"}, "AB", 3, 1, 0x07},
        {"private modes", {"A\x1b[?7h\x1b[=7h\x1b[?25l\x1b[>c\x1b[?1mB"}, "AB", 3, 1, 0x07},
        {"a private marker after a parameter", {"A\x1b[1?mB"}, "AB", 3, 1, 0x07},
        {"intermediates", {"A\x1b[1 q\x1b[1$mB"}, "AB", 3, 1, 0x07},
        {"sub-parameters", {"A\x1b[38:5:1mB"}, "AB", 3, 1, 0x07},
        {"unknown finals, reports never answered",
         {"A\x1b[5n\x1b[6n\x1b[2~\x1b[1;2r\x1b[LB"},
         "AB",
         3,
         1,
         0x07},
        {"two-byte escapes",
         {"A\x1b"
          "c\x1b"
          "D\x1b"
          "E\x1bM\x1b=\x1b>B"},
         "AB",
         3,
         1,
         0x07},
        {"ESC ( B and ESC # 8 take three bytes", {"A\x1b(B\x1b#8B"}, "AB", 3, 1, 0x07},
        {"DEL inside a CSI is dropped",
         {"A\x1b[3\x7f"
          "1mB"},
         "AB",
         3,
         1,
         0x04},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        AnsiInterpreter path;
        Screen s;
        std::string all;
        for (const std::string& w : c.writes) {
            ansi_write(path, s, w);
            all += w;
        }
        EXPECT_EQ(visible(s), c.text);
        expect_cursor(s, c.col, c.row);
        // Guards the index below: with the cursor in column 1 there is no cell to the left, and
        // s.x - 1 would be -1.
        ASSERT_GT(s.x, 0);
        EXPECT_EQ(s.cells[s.y][s.x - 1].attr, c.last_attr);

        AnsiInterpreter bytewise_path;
        Screen bytewise;
        // The length is given because a lone char has no terminating NUL. Feeding single bytes
        // puts a write boundary at every point of every sequence, not just at the cuts listed in
        // the table.
        for (char ch : all) ansi_write(bytewise_path, bytewise, std::string_view(&ch, 1));
        expect_same_screen(bytewise, s);
    }
}

// --- The art fixtures ---------------------------------------------------

std::string source_path(const std::string& relative) {
    return std::string(DIALBOARD_SOURCE_DIR) + "/" + relative;
}

// Characters between bars (so trailing blanks survive editors), then the
// attributes in hex, then the cursor.
std::string dump_screen(const Screen& s, const std::string& name) {
    // The dump has 52 lines: a heading, 25 rows of characters, 25 rows of 160 hex digits and the
    // cursor. A change to this layout makes the stored dumps fail until they are rewritten.
    std::ostringstream out;
    out << "# " << name << ": 25 rows of characters between bars, 25 rows of attributes"
        << " (hex, two digits a cell), the cursor as column row (1-based)\n";
    for (const auto& row : s.cells) {
        out << '|';
        for (const Cell& c : row) out << cp437_utf8(c.ch);
        out << "|\n";
    }
    for (const auto& row : s.cells) {
        // Two digits and the terminating NUL; an 8-bit attribute never needs more than two.
        char hex[3];
        for (const Cell& c : row) {
            std::snprintf(hex, sizeof hex, "%02x", c.attr);
            out << hex;
        }
        out << '\n';
    }
    out << "cursor " << s.x + 1 << ' ' << s.y + 1 << '\n';
    return out.str();
}

// The final newline adds no empty line, so a text with or without it splits the same way.
// Comparing by line lets a failure name the place instead of printing two whole dumps.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(AnsiInterpreter, ArtMatchesItsDump) {
    const char* const names[] = {"n-silove", "cl-al02"};
    // Null when the variable isn't set, so it is tested before a std::string is made from it. Only
    // the exact value 1 rewrites the dumps.
    const char* update = std::getenv("DIALBOARD_UPDATE_DUMPS");
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string art = read_dos_text(source_path("testdata/ansi/") + name + ".ans");
        ASSERT_FALSE(art.empty()) << "art file missing";

        // As the program shows an advertisement: a cleared screen, one line
        // end, then the file.
        AnsiInterpreter path;
        Screen s;
        screen_clear(s, 0x07);
        ansi_write(path, s, "\n");
        ansi_write(path, s, art);
        const std::string got = dump_screen(s, std::string(name) + ".ans");

        const std::string dump_path = source_path("testdata/ansi/") + name + ".dump";
        if (update && std::string(update) == "1") {
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before it is opened for reading below. A rewriting run therefore compares the new
            // dump with itself, and whether the picture is right has to be judged from the changed
            // dump.
            std::ofstream(dump_path, std::ios::binary) << got;
            std::printf("rewrote %s\n", dump_path.c_str());
        }
        std::ifstream in(dump_path, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration. A file that can't be opened gives an empty string, which the next
        // check reports as missing.
        const std::string want((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        ASSERT_FALSE(want.empty()) << dump_path << " missing; DIALBOARD_UPDATE_DUMPS=1 writes it";
        const std::vector<std::string> got_lines = split_lines(got), want_lines = split_lines(want);
        // Equal sizes are required first, so the loop can use one index for both lists.
        ASSERT_EQ(got_lines.size(), want_lines.size());
        for (size_t i = 0; i < got_lines.size(); i++)
            ASSERT_EQ(got_lines[i], want_lines[i]) << "dump line " << i + 1;

        // Split writes must not change a thing.
        AnsiInterpreter bytewise_path;
        // The second screen needs the same clearing and leading line end as the first, or the two
        // would differ before the art begins.
        Screen bytewise;
        screen_clear(bytewise, 0x07);
        ansi_write(bytewise_path, bytewise, "\n");
        for (char ch : art) ansi_write(bytewise_path, bytewise, std::string_view(&ch, 1));
        expect_same_screen(bytewise, s);
    }
}

}  // namespace
