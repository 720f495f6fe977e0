/*
 * Checks how a selection page file is read, drawn and turned into a table of option masks. Page
 * tests reset the program, write a file through load, then compare the table, flattened by
 * entries, and the characters and colours left on the console. A file is a run of three-line
 * entries: column, row and text before the first marker, then row, mask and label. Grouping rests
 * on counting lines, so many cases check whether an odd entry shifts the ones after it.
 */
#include "selection/selection_page.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "fixtures.h"

namespace {

// Centred on 80 columns, the 26 characters fill columns 28 to 53. The cursor then stands at column
// 54 of row 2, which is where the cases below expect layout text whose own position is off the
// screen.
constexpr std::string_view kTitle = "Dialboard - Selection Menu";
// 24 + 4 + 13 + 4 + 25 = 70 characters, the full footer width from column 6 to 75, so this line
// needs no padding while the page key line does.
const std::string kKeysLine =
    "SPACE - Toggle Selection    RETURN - Exit    ESC - Select All and Exit";

bool screen_has(std::string_view text) {
    for (int row = 1; row <= 25; row++)
        if (con_row_text(row).find(text) != std::string::npos) return true;
    return false;
}

// (row, column, mask) of every option stored, top to bottom, left first.
using Entry = std::tuple<int, int, uint32_t>;
std::vector<Entry> entries(const OptionTable& t) {
    // Row 0 is scanned although the screen starts at row 1, so that an option stored for an
    // unusable row would show up. A zero mask counts as an empty place.
    std::vector<Entry> out;
    for (int row = 0; row <= 25; row++)
        for (int column = 0; column < 2; column++)
            if (t.mask[row][column] != 0) out.emplace_back(row, column, t.mask[row][column]);
    return out;
}

// A fresh program and console, `file` as select.<page> in a scratch folder,
// and the page loaded into `table`.
int load(const ScratchDir& dir, const std::string& file, OptionTable& table, int page = 0) {
    // The load is given only the page number, so the file name must carry the same one. Masks in
    // g_directory have to be set before this call, because ticks are drawn during the load.
    dir.write("select." + std::to_string(page), file);
    return selection_page_load(page, table);
}

// Unlike the rows and columns of a page file, a mask takes no leading blank or sign. The twenty
// nines also exceed 2^64, so a conversion that stops at its largest value would miss the expected
// remainder: 10^20 - 1 modulo 2^32 is 1661992959.
TEST(ParseMask, DigitsUpToTheFirstOtherCharacterModulo2To32) {
    struct Row {
        const char* line;
        uint32_t mask;
    } rows[] = {
        {"12abc", 12},     {"abc", 0},
        {" 5", 0},  // a blank before the digits leaves an empty number
        {"-3", 0},         {"+3", 0},
        {"", 0},           {"4294967295", 0xFFFFFFFF},
        {"4294967296", 0},                                         // 2^32 wraps to nothing
        {"4294967297", 1}, {"99999999999999999999", 1661992959u},  // kept modulo 2^32, however long
        {"64\n", 64},      {"0007", 7},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(parse_mask(r.line), r.mask);
    }
}

const std::string kPage =
    "30\n4\nPage zero 100%\n"
    "--options--\n"
    "5\n1\nFiles\n"
    "7\n2\nGames\n"
    "--options--\n"
    "5\n8\nNews\n";

TEST(PageFile, DrawsThePageAndTicksChosenOptions) {
    ScratchDir dir;
    fixture_program(0);
    g_directory.selection.page0_mask = 2;
    g_directory.selection.page1_mask = 8;  // page 1's choice ticks nothing on page 0
    OptionTable table;
    ASSERT_EQ(load(dir, kPage, table), 0);

    EXPECT_EQ(entries(table), (std::vector<Entry>{{5, 0, 1u}, {5, 1, 8u}, {7, 0, 2u}}));
    EXPECT_TRUE(centered_on(2, kTitle));
    EXPECT_EQ(con_attr_at(28, 2), 0x6F);
    EXPECT_EQ(con_attr_at(1, 20), 0x6F);  // the whole screen cleared white on brown
    // Free text in light cyan, percent signs as they are.
    EXPECT_EQ(text_at(30, 4, 14), "Page zero 100%");
    EXPECT_EQ(con_attr_at(30, 4), 0x6B);
    // Labels in yellow; the chosen one with a light red tick.
    EXPECT_EQ(text_at(5, 5, 5), "Files");
    EXPECT_EQ(con_attr_at(5, 5), 0x6E);
    EXPECT_EQ(text_at(45, 5, 4), "News");
    EXPECT_EQ(con_attr_at(45, 5), 0x6E);
    EXPECT_EQ(text_at(2, 7, 8), "-->Games");
    EXPECT_EQ(con_attr_at(2, 7), 0x6C);
    EXPECT_EQ(text_at(2, 5, 3), "   ");
    EXPECT_EQ(text_at(42, 5, 3), "   ");
    // The footer, two lines of 70 characters from column 6, light cyan.
    EXPECT_EQ(con_row_text(23),
              "     " + std::string("PG DN - Next Page") + std::string(53, ' ') + "     ");
    EXPECT_EQ(con_row_text(24), "     " + kKeysLine + "     ");
    EXPECT_EQ(con_attr_at(6, 23), 0x6B);
    EXPECT_EQ(con_attr_at(75, 23), 0x6B);  // the padding too
    EXPECT_EQ(con_attr_at(75, 24), 0x6B);
    EXPECT_EQ(con_attr_at(5, 23), 0x6F);
}

TEST(PageFile, PageOneTicksByItsOwnMask) {
    ScratchDir dir;
    fixture_program(0);
    // With every bit set for page 0, using this mask by mistake while page 1 is drawn would tick
    // all the options, Games included.
    g_directory.selection.page0_mask = 0xFFFFFFFF;
    g_directory.selection.page1_mask = 8;
    OptionTable table;
    ASSERT_EQ(load(dir, kPage, table, 1), 0);
    EXPECT_EQ(text_at(2, 7, 3), "   ");
    EXPECT_EQ(text_at(42, 5, 3), "-->");
    // Arguments are column, row and page. One table answers for both pages, since the chosen bits
    // are looked up by page: Games gives 2 & 8 = 0 on page 1 but 2 & 0xFFFFFFFF = 2 on page 0.
    EXPECT_TRUE(option_selected(1, 5, 1, table));
    EXPECT_FALSE(option_selected(0, 7, 1, table));
    EXPECT_TRUE(option_selected(0, 7, 0, table));
    EXPECT_FALSE(option_selected(1, 5, 2, table));  // there is no page 2
    EXPECT_EQ(con_row_text(23).substr(5, 70),
              std::string("PG UP - Previous Page") + std::string(49, ' '));
}

// Text expected at (col, row); blanks where nothing may be drawn.
struct Text {
    int col, row;
    std::string text;
};

// A piece ends after its line end or after 38 characters, whichever comes first. Forty x's thus
// split: 38 are drawn from column 1, and the remaining "xx" is read as the next column, reused for
// row and text at the end of the file, and written at the cursor, column 39.
TEST(PageFile, ReadsEntriesInPiecesOf38Characters) {
    // label37 and its line end make exactly 38 characters. label38 leaves its line end over, which
    // becomes row 0 with "6" as mask and "2" as label; "B" is then taken for a row, so the option
    // on row 6 is lost.
    const std::string label37(37, 'a'), label38(38, 'b');
    struct Row {
        const char* note;
        std::string file;
        std::vector<Entry> table;
        std::vector<Text> screen;
    } rows[] = {
        // Sections and markers.
        {"no marker: free text only",
         "3\n6\nhello\n7\n8\nworld\n",
         {},
         {{3, 6, "hello"}, {7, 8, "world"}}},
        {"a marker followed by more text counts",
         "--options-- left side\n5\n1\nA\n",
         {{5, 0, 1u}},
         {{5, 5, "A"}}},
        {"a line lacking the first hyphen is a layout entry, column 0: text at the cursor",
         "-options--\n5\nB\n--options--\n6\n2\nC\n",
         {{6, 0, 2u}},
         {{54, 2, "B"}, {5, 6, "C"}}},
        {"a line differing in the eleventh character is no marker",
         "--options-x\n5\nB\n--options--\n6\n2\nC\n",
         {{6, 0, 2u}},
         {{54, 2, "B"}, {5, 6, "C"}}},
        {"the second marker starts the right column; a third leaves it in force",
         "--options--\n5\n1\nA\n--options--\n5\n2\nB\n--options--\n6\n4\nC\n",
         {{5, 0, 1u}, {5, 1, 2u}, {6, 1, 4u}},
         {{5, 5, "A"}, {45, 5, "B"}, {45, 6, "C"}}},
        {"a marker as an option's mask and label is taken as it comes",
         "--options--\n5\n--options--\n--options--\n6\n2\nB\n",
         {{6, 0, 2u}},
         {{5, 5, "--options--"}, {5, 6, "B"}, {45, 6, " "}}},
        {"a marker as a layout row is row 0",
         "3\n--options--\nX\n--options--\n7\n1\nY\n",
         {{7, 0, 1u}},
         {{54, 2, "X"}, {5, 7, "Y"}}},
        // Pieces.
        {"37 characters and the line end are one piece",
         "--options--\n5\n1\n" + label37 + "\n6\n2\nB\n",
         {{5, 0, 1u}, {6, 0, 2u}},
         {{5, 5, label37 + " "}, {5, 6, "B"}}},
        {"a 38-character label leaves its line end as the next row: the grouping breaks",
         "--options--\n5\n1\n" + label38 + "\n6\n2\nB\n",
         {{5, 0, 1u}},
         {{5, 5, label38 + " "}, {5, 6, " "}}},
        {"a long text runs on as the next entry, written at the cursor",
         "1\n3\n" + std::string(40, 'x') + "\n",
         {},
         {{1, 3, std::string(40, 'x') + " "}}},
        // Files that end inside an entry: the last line read, again.
        {"ends after an option's row", "--options--\n5\n", {{5, 0, 5u}}, {{5, 5, "5 "}}},
        {"ends after the mask", "--options--\n5\n3\n", {{5, 0, 3u}}, {{5, 5, "3 "}}},
        {"no line end at the end", "--options--\n5\n3\nLast", {{5, 0, 3u}}, {{5, 5, "Last "}}},
        {"ends after a layout column", "10\n", {}, {{10, 10, "10 "}}},
        // Numbers.
        {"rows outside 1-25 are skipped with their mask and label",
         "--options--\n0\n1\nZero\n26\n2\nTwentySix\n-1\n4\nMinus\n3\n8\nThree\n",
         {{3, 0, 8u}},
         {{5, 3, "Three"}}},
        {"leading blanks and a sign; digits up to the first other character",
         " +12abc\n\t3\nT\n--options--\n +7xyz\n1\nA\n",
         {{7, 0, 1u}},
         {{12, 3, "T"}, {5, 7, "A"}}},
        {"a layout entry off the screen writes at the cursor",
         "0\n5\nHERE\n",
         {},
         {{54, 2, "HERE"}}},
        {"a percent sign is shown as is",
         "3\n3\n100% %s %d\n--options--\n6\n1\n50%\n",
         {{6, 0, 1u}},
         {{3, 3, "100% %s %d"}, {5, 6, "50%"}}},
        {"a zero byte hides the rest of its piece",
         std::string("3\n3\nab\0cd\n4\n4\nef\n", 17),
         {},
         {{3, 3, "ab "}, {4, 4, "ef"}}},
        {"a label on row 25 ends with a line end, which scrolls the screen",
         "--options--\n25\n1\nBottom\n",
         {{25, 0, 1u}},
         {{28, 1, std::string(kTitle)}}},
        {"an option with mask 0 is drawn but not stored",
         "--options--\n4\nnone\nShown\n",
         {},
         {{5, 4, "Shown"}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        ScratchDir dir;
        fixture_program(0);
        OptionTable table;
        ASSERT_EQ(load(dir, r.file, table), 0);
        EXPECT_EQ(entries(table), r.table);
        // Only as many cells as the expected text has are compared, so a trailing blank in a case
        // also checks that nothing stands right after the text.
        for (const Text& t : r.screen)
            EXPECT_EQ(text_at(t.col, t.row, t.text.size()), t.text) << "row " << t.row;
    }
}

// 2147483648 and -2147483649 lie just outside a 32-bit int, and 4294967301 is 2^32 + 5, which
// would land on row 5 if it wrapped. Unlike an off-screen position that fits an int, these do not
// send layout text to the cursor. The entry's three lines are still consumed, so Four is read in
// step.
TEST(PageFile, NumbersTooLargeForAnIntSkipTheEntry) {
    ScratchDir dir;
    fixture_program(0);
    OptionTable table;
    ASSERT_EQ(
        load(dir,
             "99999999999\n3\nHuge\n5\n-99999999999\nTiny\n2147483648\n3\nEdge\n"
             "--options--\n2147483648\n1\nBig\n-2147483649\n2\nSmall\n4294967301\n4\nWrapped\n"
             "4\n8\nFour\n",
             table),
        0);
    EXPECT_EQ(entries(table), (std::vector<Entry>{{4, 0, 8u}}));
    for (const char* label : {"Huge", "Tiny", "Edge", "Big", "Small", "Wrapped"})
        EXPECT_FALSE(screen_has(label)) << label;
    EXPECT_EQ(text_at(5, 4, 4), "Four");
}

// With CR and LF the 37-character label would take 39 characters, over the piece limit. The CR has
// to go before characters are counted, or the LF would be left as a row of its own and the option
// on row 10 would be lost.
TEST(PageFile, CrLfAndCtrlZReadAsOnAPc) {
    const std::string label37(37, 'c');
    const std::string lf = kPage + "--options--\n9\n16\n" + label37 + "\n10\n32\nNext\n";
    std::string crlf;
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // After the Ctrl+Z an entry that would otherwise be read: row 0 (skipped,
    // with two blank lines), then an option on row 11.
    crlf += "\x1a\n\n\n11\n64\nAfter the end\n";

    ScratchDir dir;
    fixture_program(0);
    OptionTable expected_table, table;
    ASSERT_EQ(load(dir, lf, expected_table), 0);
    std::vector<std::string> expected_rows;
    for (int row = 1; row <= 25; row++) expected_rows.push_back(con_row_text(row));

    fixture_program(0);
    ASSERT_EQ(load(dir, crlf, table), 0);
    EXPECT_EQ(entries(table), entries(expected_table));
    // Checked apart from the comparison, since two equally wrong tables would still match. The
    // third marker leaves the right column in force, hence index 1.
    EXPECT_EQ(table.mask[10][1], 32u);
    for (int row = 1; row <= 25; row++)
        EXPECT_EQ(con_row_text(row), expected_rows[row - 1]) << "row " << row;
}

TEST(PageFile, BinaryAndOverlongFilesLoad) {
    std::string every_byte;
    // 7 and 256 share no factor, so each run of 256 steps meets every byte value once; 1024 steps
    // make four rounds in scattered order.
    for (int i = 0; i < 1024; i++) {
        const int b = i * 7 % 256;
        every_byte += static_cast<char>(b == 26 ? 'x' : b);  // a Ctrl+Z would end it early
    }
    const std::string files[] = {
        every_byte,
        "--options--\n" + every_byte,
        "--options--\n--options--\n" + std::string(100000, '9'),
        "--options--\n3\n" + std::string(5000, '\n'),
        "\x1a",
        "",
        "\n\n\n\n",
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file.substr(0, 30));
        ScratchDir dir;
        fixture_program(0);
        OptionTable table;
        EXPECT_EQ(load(dir, file, table), 0);
        // Whatever the entries drew or scrolled, the keys line must end up whole in columns 6 to
        // 75 of row 24.
        EXPECT_EQ(con_row_text(24).substr(5, 70), kKeysLine);
    }
}

TEST(PageFile, MissingFileShowsTheMissingScreenAndTakesOneKey) {
    ScratchDir dir;
    fixture_program(0);
    OptionTable table;
    // A leftover option, so that the empty table checked below proves the failed load cleared it.
    table.mask[5][0] = 1;
    // Two keys where one is wanted: the wait must take x and leave y for whatever reads next.
    push_keys("xy");
    EXPECT_EQ(selection_page_load(1, table), -1);
    EXPECT_TRUE(centered_on(2, "FILE READ ERROR!"));
    EXPECT_TRUE(centered_on(10, "Press any key to return to main menu."));
    EXPECT_EQ(con_attr_at(centered_column("Press any key to return to main menu."), 10), 0x4F);
    EXPECT_TRUE(entries(table).empty());
    const std::vector<int> left = keys_left();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front(), 'y');
}

}  // namespace
