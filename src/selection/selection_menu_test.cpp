/*
 * Drives selection_menu() with scripted keys and judges it by its return value, the masks left in
 * g_directory.selection, the keys not taken and the cells on the console. Pages prepares the
 * program and the page files, run_menu queues the whole script before the menu starts, and
 * find_arrow and page_shown read the outcome back from the screen. Tests that need a preset
 * selection assign it between building Pages and calling run_menu. Tables of scripts cover moves,
 * ticks, page turns and colours; the other tests cover missing files, empty columns, pages without
 * options and random files.
 */
#include "selection/selection_menu.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fixtures.h"

namespace {

using Keys = std::vector<int>;

// The keys as the keyboard sends them.
const Keys kUp{0, 72}, kDown{0, 80}, kLeft{0, 75}, kRight{0, 77}, kHome{0, 71}, kEnd{0, 79},
    kPgUp{0, 73}, kPgDn{0, 81}, kSpace{' '}, kEnter{13}, kEsc{27};

// Page 0: Files 1, Games 2, Music 4 on rows 5, 7, 9 on the left; News 8 and
// Chat 16 on rows 5 and 8 on the right; and text on row 1, where the
// menu's cursor rests.
const std::string kPage0 =
    "1\n1\nRow one text\n30\n3\nPage zero\n"
    "--options--\n5\n1\nFiles\n7\n2\nGames\n9\n4\nMusic\n"
    "--options--\n5\n8\nNews\n8\n16\nChat\n";
// Page 1: Unix 1 and Amiga 2 on rows 6 and 10 on the left; Mac 4 on row 12
// on the right.
const std::string kPage1 =
    "30\n3\nPage one\n--options--\n6\n1\nUnix\n10\n2\nAmiga\n--options--\n12\n4\nMac\n";

// What find_arrow reports. With several matches, count is their number while col, row and attr
// belong to the last one found, so a position is known to be the only one just when count is 1.
struct Arrow {
    int col = 0, row = 0;  ///< 0: no arrow on the screen
    uint8_t attr = 0;
    int count = 0;
};

// The arrow under the cursor keys: "-->" in white or light green, where
// the ticks of chosen options are light red.
Arrow find_arrow() {
    Arrow a;
    for (int row = 1; row <= 25; row++)
        for (int col : {2, 42}) {
            // Columns 2 and 42 are where the arrow of each column begins, three cells before the
            // labels at 5 and 45. A tick is the same three characters, so without the colour test
            // a chosen option in 0x6C would be taken for the arrow.
            const uint8_t attr = con_attr_at(col, row);
            if (text_at(col, row, 3) == "-->" && (attr == 0x6F || attr == 0x6A)) {
                // The right side is built before the assignment, so a.count is still the earlier
                // total there: a second match turns 1 into 2.
                a = Arrow{col, row, attr, a.count + 1};
            }
        }
    return a;
}

// The page on show, by its footer.
int page_shown() {
    // Of the two footers only page 1's holds this text, so 0 also comes out for a screen with no
    // footer, such as the missing-file screen. The tests therefore assert that the menu returned
    // before they look at the page.
    return con_row_text(23).find("PG UP") != std::string::npos ? 1 : 0;
}

// A fresh program in a scratch folder holding the page files given
// (an empty string: that file is missing).
struct Pages : ScratchDir {
    explicit Pages(const std::string& page0 = kPage0, const std::string& page1 = kPage1) {
        // The ScratchDir base is complete before this body runs, so the files below land in the
        // new folder.
        fixture_program(0);
        if (!page0.empty()) write("select.0", page0);
        if (!page1.empty()) write("select.1", page1);
    }
};

void push(const std::vector<Keys>& script) {
    // A cursor key is one element of the script but two codes in the queue: {kDown, kEnter}
    // becomes 0, 80, 13.
    for (const Keys& k : script) push_keys(k);
}

// How a run ended. When the script runs out, accepted keeps its initial false, so it tells
// something only once returned is true.
struct MenuRun {
    bool returned = false;  ///< false when the menu wanted more keys than scripted
    bool accepted = false;
};

// Runs the menu over `script`; it must return without asking for more.
MenuRun run_menu(const std::vector<Keys>& script) {
    // The keys have to be queued first, because the menu runs to its end inside run_until_exit and
    // nothing can be added meanwhile.
    push(script);
    MenuRun run;
    const ConsoleExit e = run_until_exit([&] { run.accepted = selection_menu(); });
    run.returned = !e.input_ended;
    return run;
}

// Each script starts from a fresh program with the arrow at (2, 5) on page 0, so its moves can be
// followed by hand. For {kUp, kPgDn, kEnter}, Up wraps from row 5 to row 9, and the first left
// option below that on page 1 is on row 10, so the arrow ends at (2, 10). Enter accepts and leaves
// the page and the arrow on the screen to be read.
TEST(SelectionMenu, KeyTable) {
    struct Row {
        const char* note;
        std::vector<Keys> keys;  // all end in Enter
        // The masks expected afterwards, not a number of ticks: News on page 0 gives 8, Amiga on
        // page 1 gives 2.
        uint32_t page0, page1;
        int page, col, row;  // where the arrow ends
    } rows[] = {
        {"starts on the first option of the left column", {kEnter}, 0, 0, 0, 2, 5},
        {"Space ticks the option's mask", {kSpace, kEnter}, 1, 0, 0, 2, 5},
        {"Space twice leaves the choice as it was", {kSpace, kSpace, kEnter}, 0, 0, 0, 2, 5},
        {"Down to the next option of the column", {kDown, kEnter}, 0, 0, 0, 2, 7},
        {"Down from the bottom wraps to the top", {kDown, kDown, kDown, kEnter}, 0, 0, 0, 2, 5},
        {"Up from the top wraps to the bottom", {kUp, kEnter}, 0, 0, 0, 2, 9},
        {"the keypad's digits are the arrows", {{'2'}, {'2'}, {'8'}, kEnter}, 0, 0, 0, 2, 7},
        {"Right to the option on the same row", {kRight, kEnter}, 0, 0, 0, 42, 5},
        {"Right with nothing on the right of that row stays",
         {kDown, kRight, kEnter},
         0,
         0,
         0,
         2,
         7},
        {"Left back", {kRight, kLeft, kEnter}, 0, 0, 0, 2, 5},
        {"Down in the right column skips the left's rows", {kRight, kDown, kEnter}, 0, 0, 0, 42, 8},
        {"a tick in the right column", {kRight, kSpace, kEnter}, 8, 0, 0, 42, 5},
        {"End: the first option of the left column", {kRight, kDown, kEnd, kEnter}, 0, 0, 0, 2, 5},
        {"Home: the last option of the right column", {kHome, kEnter}, 0, 0, 0, 42, 8},
        {"PgDn steps down from the row to an option", {kPgDn, kEnter}, 0, 0, 1, 2, 6},
        {"PgDn from row 9 finds row 10", {kUp, kPgDn, kEnter}, 0, 0, 1, 2, 10},
        {"PgDn keeps the column", {kRight, kPgDn, kEnter}, 0, 0, 1, 42, 12},
        {"PgDn on page 1 does nothing", {kPgDn, kDown, kPgDn, kEnter}, 0, 0, 1, 2, 10},
        {"PgUp on page 0 does nothing", {kPgUp, kEnter}, 0, 0, 0, 2, 5},
        {"PgUp steps up from the row", {kPgDn, kDown, kPgUp, kEnter}, 0, 0, 0, 2, 9},
        {"PgUp from row 6 finds row 5", {kPgDn, kPgUp, kEnter}, 0, 0, 0, 2, 5},
        {"PgUp from row 12 on the right finds row 8",
         {kRight, kPgDn, kPgUp, kEnter},
         0,
         0,
         0,
         42,
         8},
        {"Space on page 1 flips page1_mask", {kPgDn, kDown, kSpace, kEnter}, 0, 2, 1, 2, 10},
        {"ticks on both pages survive the page turns",
         {kSpace, kPgDn, kSpace, kPgUp, kEnter},
         1,
         1,
         0,
         2,
         5},
        {"Alt+D's scan code acts as Space", {{0, 32}, kEnter}, 1, 0, 0, 2, 5},
        {"upper-case Q, F1 and other keys do nothing",
         {{'Q'}, {'x'}, {0, 59}, {'5'}, kEnter},
         0,
         0,
         0,
         2,
         5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        Pages pages;
        const MenuRun run = run_menu(r.keys);
        ASSERT_TRUE(run.returned);
        EXPECT_TRUE(run.accepted);
        // Enter is the last key of each script, so an empty queue shows that the menu returned on
        // it and not on an earlier key.
        EXPECT_TRUE(keys_left().empty());
        EXPECT_EQ(g_directory.selection, (Selection{r.page0, r.page1, 0}));
        EXPECT_EQ(page_shown(), r.page);
        const Arrow a = find_arrow();
        // Drawing the arrow at its new place without wiping the old one would give 2 here; ticks
        // are not counted.
        EXPECT_EQ(a.count, 1);
        EXPECT_EQ(a.col, r.col);
        EXPECT_EQ(a.row, r.row);
    }
}

// The preset bits show that more than this run's own ticks is cleared. Space turns 0x30 into 0x31
// on page 0 and 6 into 7 on page 1, and the leaving key then has to zero all three fields, among
// them the 0x200 that neither page's options touch.
TEST(SelectionMenu, EscQAndCtrlCClearEveryMask) {
    // The braces make 'q' an int, so the list has a single element type; 3 is the code Ctrl+C
    // sends.
    for (int key : {27, int{'q'}, 3}) {
        SCOPED_TRACE(key);
        Pages pages;
        g_directory.selection = Selection{0x30, 6, 0x200};
        const MenuRun run = run_menu({kSpace, kPgDn, kSpace, {key}});
        ASSERT_TRUE(run.returned);
        EXPECT_FALSE(run.accepted);
        EXPECT_EQ(g_directory.selection, Selection{});
        EXPECT_TRUE(keys_left().empty());
    }
}

// Space flips the bit of Files, 1, in the preset 2 and gives 3, while page 1's 4 and the third
// field pass through unchanged. The menu works on the existing masks and does not start from empty
// ones.
TEST(SelectionMenu, EnterKeepsWhatWasChosenBefore) {
    Pages pages;
    g_directory.selection = Selection{2, 4, 0x200};
    const MenuRun run = run_menu({kSpace, kEnter});
    ASSERT_TRUE(run.returned);
    EXPECT_TRUE(run.accepted);
    EXPECT_EQ(g_directory.selection, (Selection{3, 4, 0x200}));
    EXPECT_EQ(text_at(2, 7, 3), "-->");  // Games was chosen before the menu opened
    // Light red on brown: this is the tick drawn when the page was loaded, as the arrow stayed on
    // row 5.
    EXPECT_EQ(con_attr_at(2, 7), 0x6C);
}

// The attributes share the brown background 6 and differ in the text colour. The same three
// characters are the arrow on an option without a tick in 0x6A, the arrow on a ticked one in 0x6F,
// and a tick the arrow has left in 0x6C.
TEST(SelectionMenu, ArrowColoursAndRepaint) {
    struct Check {
        int col, row;
        const char* text;
        uint8_t attr;
    };
    // Blank cells are told apart by colour too. An arrow that moves away leaves blanks in 0x6C,
    // but after a page turn the old place still has the 0x6F of the cleared screen, which shows
    // that nothing was wiped on the new page.
    struct Row {
        const char* note;
        std::vector<Keys> keys;
        std::vector<Check> checks;
    } rows[] = {
        {"light green over an option not chosen", {kEnter}, {{2, 5, "-->", 0x6A}}},
        {"white over a chosen option", {kSpace, kEnter}, {{2, 5, "-->", 0x6F}}},
        {"a chosen option keeps a light red tick when the arrow leaves",
         {kSpace, kDown, kEnter},
         {{2, 5, "-->", 0x6C}, {2, 7, "-->", 0x6A}}},
        {"an option not chosen is blanked in light red when the arrow leaves",
         {kDown, kEnter},
         {{2, 5, "   ", 0x6C}, {2, 7, "-->", 0x6A}}},
        {"ticking and unticking under the arrow",
         {kDown, kSpace, kSpace, kEnter},
         {{2, 7, "-->", 0x6A}}},
        {"the freshly drawn page is not repainted",
         {kPgDn, kEnter},
         {{2, 5, "   ", 0x6F}, {2, 6, "-->", 0x6A}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        Pages pages;
        ASSERT_TRUE(run_menu(r.keys).returned);
        for (const Check& c : r.checks) {
            EXPECT_EQ(text_at(c.col, c.row, 3), c.text) << "row " << c.row;
            EXPECT_EQ(con_attr_at(c.col, c.row), c.attr) << "row " << c.row;
        }
        // Row 1 cleared brown on brown after the arrow, the cursor resting at (1,1).
        EXPECT_EQ(con_row_text(1), std::string(80, ' '));
        // Both ends of the row are checked, so a row recoloured only in part is noticed.
        EXPECT_EQ(con_attr_at(1, 1), 0x66);
        EXPECT_EQ(con_attr_at(80, 1), 0x66);
        // The screen's x and y count from 0 while con_attr_at counts from 1, so 0, 0 is the cell
        // (1, 1).
        EXPECT_EQ(g_console.screen.x, 0);
        EXPECT_EQ(g_console.screen.y, 0);
    }
}

// Without select.1, PgDn makes load_selection_page show the missing-file screen, take x and return
// -1. The menu then returns false just as it does on Esc, yet the tick made before stays: a false
// result alone does not mean that the masks were cleared.
TEST(SelectionMenu, MissingSecondPageEndsTheMenuKeepingTicks) {
    Pages pages(kPage0, "");
    const MenuRun run = run_menu({kSpace, kPgDn, {'x'}, {'y'}});
    ASSERT_TRUE(run.returned);
    EXPECT_FALSE(run.accepted);
    EXPECT_EQ(g_directory.selection, (Selection{1, 0, 0}));
    EXPECT_TRUE(centered_on(2, "FILE READ ERROR!"));
    EXPECT_TRUE(centered_on(10, "Press any key to return to main menu."));
    const std::vector<int> left = keys_left();
    ASSERT_EQ(left.size(), 1u);  // one key taken by the missing-file screen
    EXPECT_EQ(left.front(), 'y');
}

// Here loading fails before the menu has handled a key, so x goes to the missing-file screen and
// all three preset fields have to come back as they were.
TEST(SelectionMenu, MissingFirstPageLeavesTheSelection) {
    Pages pages("", kPage1);
    g_directory.selection = Selection{1, 2, 3};
    const MenuRun run = run_menu({{'x'}, {'y'}});
    ASSERT_TRUE(run.returned);
    EXPECT_FALSE(run.accepted);
    EXPECT_EQ(g_directory.selection, (Selection{1, 2, 3}));
    EXPECT_TRUE(centered_on(10, "Press any key to return to main menu."));
    ASSERT_EQ(keys_left().size(), 1u);
}

// A column with no option ends every search: the arrow stays, or on a new
// page goes to the first option of the other column.
TEST(SelectionMenu, PageWithAnEmptyColumn) {
    // Two markers in a row leave the left column empty and put A and B, on rows 4 and 9, into the
    // right one. The single marker of left_only leaves the right column empty instead.
    const std::string right_only = "--options--\n--options--\n4\n1\nA\n9\n2\nB\n";
    const std::string left_only = "--options--\n3\n4\nC\n";
    // Turning back does not restore the option left earlier. From B on row 9, PgDn goes to C at
    // (2, 3); PgUp then finds the left column empty and takes the first option on the right, A on
    // row 4.
    struct Row {
        const char* note;
        std::vector<Keys> keys;
        uint32_t page0, page1;
        int page, col, row;
    } rows[] = {
        {"starts on the first option on the right", {kEnter}, 0, 0, 0, 42, 4},
        {"End stays", {kDown, kEnd, kEnter}, 0, 0, 0, 42, 9},
        {"Left stays", {kLeft, kEnter}, 0, 0, 0, 42, 4},
        {"Down wraps within the right column", {kDown, kDown, kEnter}, 0, 0, 0, 42, 4},
        {"Home", {kHome, kEnter}, 0, 0, 0, 42, 9},
        {"PgDn to a page with the right column empty: its first left option",
         {kDown, kPgDn, kEnter},
         0,
         0,
         1,
         2,
         3},
        {"Home stays when the right column is empty", {kPgDn, kHome, kEnter}, 0, 0, 1, 2, 3},
        {"Right stays", {kPgDn, kRight, kEnter}, 0, 0, 1, 2, 3},
        {"PgUp back goes over to the right again", {kDown, kPgDn, kPgUp, kEnter}, 0, 0, 0, 42, 4},
        {"Space ticks there", {kPgDn, kSpace, kEnter}, 0, 4, 1, 2, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        Pages pages(right_only, left_only);
        const MenuRun run = run_menu(r.keys);
        ASSERT_TRUE(run.returned);
        EXPECT_TRUE(run.accepted);
        EXPECT_EQ(g_directory.selection, (Selection{r.page0, r.page1, 0}));
        EXPECT_EQ(page_shown(), r.page);
        const Arrow a = find_arrow();
        EXPECT_EQ(a.col, r.col);
        EXPECT_EQ(a.row, r.row);
    }
}

// A page without options shows its text and no arrow; only leaving and
// the page keys do anything there.
TEST(SelectionMenu, PageWithoutOptions) {
    // With no marker the lines form two layout entries of column, row and text, at (30, 3) and (1,
    // 1). The second puts text on row 1, which the menu has to clear even with no arrow to draw.
    const std::string no_options = "30\n3\nNothing to choose\n1\n1\nRow one\n";
    // PgDn is left out because it would turn the page; PgUp can stay, as nothing comes before page
    // 0.
    const std::vector<Keys> every_key{kDown, kUp, kLeft, kRight, kEnd, kHome, kSpace, kPgUp};
    // The row outlives a page without options. Down on page 1 moves from row 6 to row 10, and
    // after PgUp and PgDn the arrow is on row 10 again, not back on row 6.
    struct Row {
        const char* note;
        std::string page1;
        std::vector<Keys> keys;
        bool accepted;
        int page, arrow_row;  // 0: no arrow
    } rows[] = {
        {"every key but Enter does nothing", kPage1, every_key, true, 0, 0},
        {"Esc leaves", kPage1, {kDown, kEsc}, false, 0, 0},
        {"PgDn to a page with options", kPage1, {kPgDn}, true, 1, 6},
        {"back from a page with options", kPage1, {kPgDn, kDown, kPgUp, kDown}, true, 0, 0},
        {"there and back again keeps the row", kPage1, {kPgDn, kDown, kPgUp, kPgDn}, true, 1, 10},
        {"both pages without options",
         no_options,
         {kPgDn, kDown, kPgUp, kSpace, kPgDn},
         true,
         1,
         0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        Pages pages(no_options, r.page1);
        // None of these pages has an option with the bit 0x80, so it draws no tick; it only shows
        // whether the masks were kept or cleared.
        g_directory.selection = Selection{0, 0x80, 0};
        std::vector<Keys> keys = r.keys;
        // The script that is not accepted already ends in Esc, and a further Enter would stay
        // unread.
        if (r.accepted) keys.push_back(kEnter);
        const MenuRun run = run_menu(keys);
        ASSERT_TRUE(run.returned);
        EXPECT_EQ(run.accepted, r.accepted);
        EXPECT_EQ(g_directory.selection, r.accepted ? (Selection{0, 0x80, 0}) : Selection{});
        EXPECT_EQ(page_shown(), r.page);
        const Arrow a = find_arrow();
        EXPECT_EQ(a.row, r.arrow_row);
        EXPECT_EQ(con_row_text(1), std::string(80, ' '));
        EXPECT_EQ(con_attr_at(1, 1), 0x66);
        EXPECT_EQ(g_console.screen.x, 0);
        EXPECT_EQ(g_console.screen.y, 0);
        if (r.page == 0) {
            EXPECT_EQ(text_at(30, 3, 17), "Nothing to choose");
        }
    }
}

// Whatever the page files hold, every key script ends: the menu returns
// on Esc without asking for another key.
TEST(SelectionMenu, AnyPageFileAndKeysEnd) {
    // Lines picked for their edges: a marker with and without text after it, the rows 25 and 26 on
    // either side of the limit, a negative number, numbers too large for an int, a text longer
    // than one 38-character piece, an empty line, and control bytes.
    const std::vector<std::string> lines{
        "--options--",
        "--options--x",
        "0",
        "1",
        "5",
        "12",
        "25",
        "26",
        "-1",
        "99999999999",
        "4294967295",
        "3",
        "label",
        std::string(50, 'w'),
        "",
        "\x1b[2J\x07\x08",
    };
    // Enter and Esc are missing on purpose, so that the Esc added to each script is the key that
    // ends the menu.
    const std::vector<Keys> keys{kUp,  kDown, kLeft, kRight, kHome,
                                 kEnd, kPgUp, kPgDn, kSpace, {'x'}};
    // The seed is fixed, so a failing trial comes up again under the same number when the test is
    // rerun.
    std::mt19937 random(1234);
    // Gives 0 to n - 1, so n must not be 0; pick(40) means at most 39 lines.
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    auto page_file = [&] {
        std::string file = "2\n2\nP\n";  // never empty: an empty string would leave the file out
        for (size_t n = pick(40); n > 0; n--) file += lines[pick(lines.size())] + "\n";
        // About half the files lose their final line end, so that a last line without one is
        // covered as well.
        if (pick(2) && !file.empty()) file.pop_back();
        return file;
    };
    for (int trial = 0; trial < 300; trial++) {
        SCOPED_TRACE(trial);
        Pages pages(page_file(), page_file());
        std::vector<Keys> script;
        for (size_t n = pick(30); n > 0; n--) script.push_back(keys[pick(keys.size())]);
        script.push_back(kEsc);
        const MenuRun run = run_menu(script);
        ASSERT_TRUE(run.returned);
        EXPECT_FALSE(run.accepted);
        EXPECT_EQ(g_directory.selection, Selection{});
        // No arrow is a valid outcome here, since a random page may hold no option on the screen.
        EXPECT_LE(find_arrow().count, 1);
    }
}

}  // namespace
