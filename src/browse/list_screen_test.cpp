#include "browse/list_screen.h"

#include <gtest/gtest.h>

#include <vector>

#include "browse/list_state.h"
#include "fixtures.h"

namespace {

// Up, Down, Left, Right, Home, End, PgUp, PgDn as the keyboard sends them.
const std::vector<int> kUp{0, 72}, kDown{0, 80}, kLeft{0, 75}, kRight{0, 77}, kHome{0, 71},
    kEnd{0, 79}, kPgUp{0, 73}, kPgDn{0, 81};

// Adds to the keys waiting, so several calls queue up in order; an extended key takes two entries,
// 0 and then its scan code.
void push(const std::vector<int>& keys) {
    push_keys(keys);
}

std::string row_text(int row) {
    return con_row_text(row);
}

TEST(ListScreen, DrawsTheFirstPage) {
    fixture_program(30);
    int page = 0;
    push({27});
    EXPECT_EQ(list_screen(page).key, 27);

    EXPECT_TRUE(centered_on(2, "Dialboard"));
    EXPECT_EQ(con_attr_at(37, 2), 0x1F);  // "Dialboard" starts in column 37
    EXPECT_NE(row_text(3).find("Dialboard team"), std::string::npos);
    EXPECT_TRUE(centered_on(5, "Version with editor - For SysOp Use Only."));
    EXPECT_TRUE(centered_on(6, "Total number of BBS's:  30"));
    // Names in yellow, twelve down each column.
    EXPECT_EQ(text_at(5, 9, 9), "Board 000");
    // Slot 11 stands on row 11 % 12 + 9 = 20; slot 12 starts the right column, on row 9 again.
    EXPECT_EQ(text_at(5, 20, 9), "Board 011");
    EXPECT_EQ(text_at(45, 9, 9), "Board 012");
    EXPECT_EQ(text_at(45, 20, 9), "Board 023");
    EXPECT_EQ(con_attr_at(5, 9), 0x1E);
    // Footer in light cyan, with the first-page line since there are two pages.
    EXPECT_TRUE(centered_on(22, "Use the arrow keys to move the cursor."));
    EXPECT_TRUE(centered_on(23, "First page - Press PG DN for next screen."));
    EXPECT_TRUE(centered_on(24, "Press S to select categories, or ESC to exit the program."));
    EXPECT_TRUE(centered_on(25, "Press A to add a new BBS, or E to edit, or D to delete."));
    EXPECT_EQ(con_attr_at(22, 22), 0x1B);  // the footer's first line starts in column 22
    // The arrow in light green; the cursor parked top-left, blue on blue.
    EXPECT_EQ(text_at(2, 9, 3), "-->");
    EXPECT_EQ(con_attr_at(2, 9), 0x1A);
    EXPECT_EQ(con_attr_at(1, 1), 0x11);
    EXPECT_EQ(g_console.screen.x, 0);
    EXPECT_EQ(g_console.screen.y, 0);
}

// The last page is (boards - 1) / 24: 23 / 24 is 0, 24 / 24 is 1, and 59 / 24 is 2, which makes
// page 1 the middle one.
TEST(ListScreen, FooterLineForEachPage) {
    struct Row {
        const char* note;
        int boards, page;
        const char* line23;
    } rows[] = {
        {"24 boards make one page: no line", 24, 0, ""},
        {"first of two", 25, 0, "First page - Press PG DN for next screen."},
        {"last of two", 25, 1, "Last page - Press PG UP for previous screen."},
        {"middle of three", 60, 1, "Press PG UP or PG DN to scroll through menu screens."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        fixture_program(r.boards);
        int page = r.page;
        push({27});
        list_screen(page);
        const std::string line = row_text(23);
        // The line is centred, so its text is taken from the first non-blank on. A blank row has
        // none, and 0 stands in, because substr throws on a start past the end.
        EXPECT_EQ(
            line.substr(
                line.find_first_not_of(' ') == std::string::npos ? 0 : line.find_first_not_of(' '),
                std::string(r.line23).size()),
            r.line23);
    }
}

// Keys on the list, then Enter: which board's advertisement is asked for.
TEST(ListScreen, ArrowAndPaging) {
    struct Row {
        const char* note;
        int boards;
        std::vector<std::vector<int>> keys;  // ending in Enter or Space
        const char* file;
        int page;  // the page afterwards
    } rows[] = {
        {"Enter on the first slot", 30, {{13}}, "file0000", 0},
        {"Down twice", 30, {kDown, kDown, {13}}, "file0002", 0},
        {"keypad 2 is Down", 30, {{'2'}, {13}}, "file0001", 0},
        {"Up from slot 0 goes to the last shown", 30, {kUp, {13}}, "file0023", 0},
        {"Down from the last shown goes to slot 0", 5, {kUp, kDown, {13}}, "file0000", 0},
        {"Right goes to the other column", 30, {kDown, kRight, {13}}, "file0013", 0},
        {"Left from the second column", 30, {kRight, kLeft, {13}}, "file0000", 0},
        {"Right with 14 shown from slot 3 stays",
         14,
         {kDown, kDown, kDown, kRight, {13}},
         "file0003",
         0},
        {"Right with 16 shown from slot 3 goes to 15",
         16,
         {kDown, kDown, kDown, kRight, {13}},
         "file0015",
         0},
        {"Left from 15 goes to 3", 16, {kDown, kDown, kDown, kRight, kLeft, {13}}, "file0003", 0},
        {"PgDn shows the next page", 30, {kPgDn, {13}}, "file0024", 1},
        {"PgDn on the last page does nothing", 30, {kPgDn, kPgDn, {13}}, "file0024", 1},
        {"PgUp on the first page does nothing", 30, {kPgUp, {13}}, "file0000", 0},
        {"PgDn then PgUp", 60, {kPgDn, kPgUp, {13}}, "file0000", 0},
        {"End on the only page with 5 names", 5, {kEnd, {13}}, "file0004", 0},
        {"End goes to the last page, last name", 60, {kEnd, {13}}, "file0059", 2},
        {"End twice on the last page", 60, {kEnd, kUp, kEnd, {13}}, "file0059", 2},
        {"Home goes to the first page, slot 0", 60, {kEnd, kHome, {13}}, "file0000", 0},
        {"the arrow's slot is kept across a page turn", 60, {kDown, kPgDn, {13}}, "file0025", 1},
        {"a slot past the names of the second page is brought down",
         30,
         {kUp, kPgDn, {13}},
         "file0029",
         1},
        {"upper-case letters do nothing here",
         30,
         {{'A'}, {'S'}, {'E'}, {'D'}, kDown, {13}},
         "file0001",
         0},
        {"Space shows the advertisement too", 30, {{' '}}, "file0000", 0},
    };
    // All boards match here, so the file's number is page * 24 + slot. From slot 3 Right asks for
    // slot 15, which is empty with 14 names shown and the last one with 16. With 30 boards Up from
    // slot 0 reaches 23, but page 1 has only 6 names, so PgDn brings the slot down to 5: 24 + 5 =
    // 29.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        fixture_program(r.boards);
        int page = 0;
        for (const auto& k : r.keys) push(k);
        const ListCommand c = list_screen(page);
        EXPECT_EQ(c.file, r.file);
        EXPECT_EQ(page, r.page);
        // The last key must be the one that returned; had an earlier one done so, keys would be
        // left over.
        EXPECT_TRUE(keys_left().empty());
    }
}

TEST(ListScreen, CommandsCarryTheBoardUnderTheArrow) {
    struct Row {
        int key, record;
    } rows[] = {{'d', 2}, {'e', 2}, {'a', -1}, {'s', -1}, {3, -1}, {27, -1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        fixture_program(10);
        int page = 0;
        // Two Downs put the arrow on slot 2, hence record 2 for 'd' and 'e'; the other commands
        // concern no board and carry -1.
        push({0, 80, 0, 80, r.key});
        const ListCommand c = list_screen(page);
        EXPECT_EQ(c.file, "");
        EXPECT_EQ(c.key, r.key);
        EXPECT_EQ(c.record, r.record);
    }
}

// Only the matches are listed, and a slot stands for a match, not a record.
TEST(ListScreen, ListsOnlyTheMatches) {
    // The mask below picks the even records, so the matches are 0, 2, 4 up to 98. PgDn leads to
    // match 24, which is record 48, while the total in the header still counts all 100.
    fixture_program(100, [](int i) { return AttributeBlock{i % 2 == 0 ? 1u : 2u, 0, 0}; });
    g_directory.selection.page0_mask = 1;
    int page = 0;
    push({0, 81, 13});
    EXPECT_EQ(list_screen(page).file, "file0048");
    EXPECT_TRUE(centered_on(6, "Total number of BBS's:  100"));
}

TEST(ListScreen, PageBeyondTheLastAfterTheListShrank) {
    fixture_program(60);
    g_list.cursor_slot = 20;
    int page = 2;
    push({'e'});
    EXPECT_EQ(list_screen(page).record, 59);  // page 2 shows 12 names: slot 11

    // Thirty boards leave pages 0 and 1, so page 1 is shown with its 6 names, and slot 11 comes
    // down to 5: record 24 + 5 = 29.
    g_directory.directory.records.resize(30);
    push({'e'});
    const ListCommand c = list_screen(page);
    EXPECT_EQ(c.record, 29);
    EXPECT_EQ(g_list.cursor_slot, 5);
    EXPECT_EQ(page, 2) << "kept for when the list grows again";
    EXPECT_TRUE(centered_on(23, "Last page - Press PG UP for previous screen."));

    // Paging from the page shown.
    push({0, 73, 'e'});
    // PgUp counts from page 1, not from the 2 asked for, and turning the page writes 0 back. The
    // slot stays 5, hence record 5.
    EXPECT_EQ(list_screen(page).record, 5);
    EXPECT_EQ(page, 0);
}

TEST(ListScreen, HomeOnAShrunkenListForgetsThePageAskedFor) {
    fixture_program(100);
    int page = 4;
    g_directory.directory.records.resize(10);  // page 4 now shows as page 0
    // Home finds page 0 already on show, yet must still write 0 to the page asked for. Were that
    // left at 4, the list of 100 would come back at record 4 * 24 = 96.
    push({0, 71, 'e'});
    EXPECT_EQ(list_screen(page).record, 0);
    EXPECT_EQ(page, 0);

    g_directory.directory.records.resize(100);  // the list grows back: still page 0
    push({'e'});
    EXPECT_EQ(list_screen(page).record, 0);
}

TEST(ListScreen, NoMatches) {
    struct Row {
        const char* note;
        std::vector<int> keys;
        int command;
    } rows[] = {
        {"Esc", {27}, 27},
        {"Ctrl+C", {3}, 3},
        {"S folded", {'S'}, 's'},
        {"s", {'s'}, 's'},
        {"A folded", {'A'}, 'a'},
        {"other keys wait", {'x', 13, 'e', 'd', 'a'}, 'a'},
        {"Del's scan code reads as s", {0, 83}, 's'},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        fixture_program(3, [](int) { return AttributeBlock{1, 0, 0}; });
        // No record built here has the bit this mask asks for, so nothing matches and the keys go
        // to the empty list's own loop.
        g_directory.selection.page1_mask = 4;
        int page = 0;
        push(r.keys);
        // Enter, 'e' and 'd' need a board under the arrow, so they are passed over here. The 0
        // before a scan code is too, and 83, being the code of 'S', folds to 's'.
        EXPECT_EQ(list_screen(page).key, r.command);
        EXPECT_TRUE(centered_on(9, "Selection criteria too strict."));
        EXPECT_TRUE(centered_on(10, "No BBS's selected."));
        EXPECT_TRUE(centered_on(14, "Press A to add a new BBS."));
        EXPECT_EQ(con_attr_at(centered_column("Press A to add a new BBS."), 14), 0x1E);
    }
}

TEST(ListScreen, NamesAreDrawnAsGlyphs) {
    fixture_program(1);
    record_set_name(g_directory.directory.records[0], std::string("Bell\a\b\r\n\x1b[2Jz"));
    int page = 0;
    push({27});
    list_screen(page);
    // Thirteen characters fill thirteen cells: each control code takes a cell of its own instead
    // of acting on the cursor.
    EXPECT_EQ(text_at(5, 9, 13), std::string("Bell\a\b\r\n\x1b[2Jz"));
    EXPECT_EQ(g_console.screen.bells, 0);
    EXPECT_EQ(console_output().find('\a'), std::string::npos);
}

TEST(ListScreen, ArrowMoveRepaintsOnlyTheArrow) {
    fixture_program(30);
    int page = 0;
    push({27});
    list_screen(page);
    // The output keeps growing over both runs, so only what follows this mark belongs to the
    // second, where Down takes the arrow from slot 0 to 1.
    const size_t before = console_output().size();
    push({0, 80, 27});
    list_screen(page);
    const std::string output = console_output().substr(before);
    // The list is drawn again from scratch but looks the same but for the arrow.
    EXPECT_LT(output.size(), 60u) << output;
}

// Keys that come in one read (a caller's burst, a held key) draw only the
// screen they end on: 20 Downs in one write after a quiet wait send one
// frame, as one Down does. Without the hold (its cap reached at once) each
// key draws. The hold is made long here, so that a slow machine cannot
// reach it, and counts from when the keys came, not from the frame before
// the quiet wait.
struct BurstScript {
    std::vector<std::string> chunks;  // what the caller sends at each quiet wait
    size_t next = 0;
    std::vector<int> frames;  // frames sent by then
};
BurstScript g_burst;

void send_next_chunk() {
    if (!typeahead_empty(g_console.input)) return;  // the rest of a sequence is on its way
    g_burst.frames.push_back(g_console.frames);
    // The caller was quiet for longer than the hold before sending.
    g_console.burst_from_ms -= 2 * int64_t{g_console.frame_hold_ms};
    if (g_burst.next >= g_burst.chunks.size()) return;
    const std::string& chunk = g_burst.chunks[g_burst.next++];
    push_bytes(chunk, g_burst.next == g_burst.chunks.size());
}

TEST(ListScreen, ABurstOfKeysDrawsOneFrame) {
    std::string twenty;
    for (int i = 0; i < 20; i++) twenty += "\x1b[B";
    const struct {
        const char* note;
        int hold_ms;
        int burst_frames;
    } rows[] = {{"held back", 3'600'000, 1}, {"no hold", 0, 20}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        fixture_program(60);
        g_console.frame_hold_ms = r.hold_ms;
        g_burst = BurstScript{};
        g_burst.chunks = {"\x1b[B", twenty, "\x1b[B", std::string("\x1b\0", 2)};
        con_set_wait_hook(send_next_chunk);
        int page = 0;
        EXPECT_EQ(list_screen(page).key, 27);
        // At each wait: the list, one Down, the burst, one Down.
        ASSERT_EQ(g_burst.frames.size(), 4u);
        EXPECT_EQ(g_burst.frames[1] - g_burst.frames[0], 1);
        EXPECT_EQ(g_burst.frames[2] - g_burst.frames[1], r.burst_frames);
        EXPECT_EQ(g_burst.frames[3] - g_burst.frames[2], 1);
        EXPECT_EQ(g_list.cursor_slot, 22);
        EXPECT_EQ(vt_compare(console_terminal(), g_console.screen), "");
    }
}

}  // namespace

namespace {

using M = BoardMark;

// Fourteen boards: on the left an answered one, a failing one, one not
// answering and one never tried, then ten never tried; on the right an
// answered one and one not answering.
std::vector<BoardMark> fourteen_marks() {
    std::vector<BoardMark> marks(14, M::kNeverTried);
    marks[0] = marks[12] = M::kAnswered;
    marks[1] = M::kFailing;
    marks[2] = marks[13] = M::kNotAnswering;
    return marks;
}

// Each probed board's mark stands in the cell before its arrow's, in its
// colour on the list's blue; the names and the arrow keep their cells. A
// UTF-8 terminal is sent the check mark as U+221A, a CP437 one as 0xFB.
TEST(ListScreen, MarksBesideTheBoardsTheProbeTried) {
    const struct {
        Charset charset;
        const char* check_mark;  // as sent
    } charsets[] = {{Charset::kUtf8, "\xE2\x88\x9A"}, {Charset::kCp437, "\xFB"}};
    const struct {
        int col, row;
        uint8_t glyph, attr;
    } cells[] = {
        {1, 9, 0xFB, 0x1A},  {1, 10, '?', 0x1E},  {1, 11, 'x', 0x1C},  {1, 12, ' ', 0x1F},
        {41, 9, 0xFB, 0x1A}, {41, 10, 'x', 0x1C}, {41, 11, ' ', 0x1F},  // no board there
    };
    for (const auto& c : charsets) {
        SCOPED_TRACE(c.charset == Charset::kUtf8 ? "utf8" : "cp437");
        ScratchDir dir;
        fresh_program();
        test_console_start(c.charset);
        fixture_probed(fourteen_marks());
        int page = 0;
        push({27});
        list_screen(page);
        const VtTerminal vt = console_terminal();
        for (const auto& cell : cells) {
            SCOPED_TRACE(std::to_string(cell.col) + "," + std::to_string(cell.row));
            EXPECT_EQ(static_cast<uint8_t>(text_at(cell.col, cell.row, 1)[0]), cell.glyph);
            EXPECT_EQ(con_attr_at(cell.col, cell.row), cell.attr);
            EXPECT_EQ(vt.cells[cell.row - 1][cell.col - 1].ch, cell.glyph);
        }
        EXPECT_EQ(vt_compare(vt, g_console.screen), "");
        const std::string output = console_output();
        EXPECT_NE(output.find(c.check_mark), std::string::npos);
        if (c.charset == Charset::kCp437) {
            EXPECT_EQ(output.find("\xE2\x88\x9A"), std::string::npos);
        }
        EXPECT_EQ(text_at(2, 9, 12), "-->Board 000");
        EXPECT_EQ(text_at(45, 10, 9), "Board 013");
    }
}

// Without a status file, or with one that knows none of the boards, the
// list is drawn byte for byte as it was before there were marks.
TEST(ListScreen, BoardsNeverTriedDrawAsBefore) {
    std::string drawn[3];
    for (int variant = 0; variant < 3; variant++) {
        SCOPED_TRACE(variant);
        ScratchDir dir;
        fresh_program();
        // 0: no status file; 1: one of other addresses; 2: only skips.
        fixture_probed(std::vector<BoardMark>(30, M::kNeverTried), variant != 0);
        if (variant == 2) {
            BoardStatus status;
            for (int i = 0; i < 30; i++)
                status.entries[fixture_board_key(i)] =
                    fixture_status_entry(fixture_board_key(i), M::kNeverTried);
            dir.write("board-status", board_status_format(status));
        }
        int page = 0;
        push({0, 80, 0, 81, 0, 73, 27});
        list_screen(page);
        drawn[variant] = console_output();
    }
    EXPECT_EQ(drawn[1], drawn[0]);
    EXPECT_EQ(drawn[2], drawn[0]);
}

// An arrow move sends the arrow alone, whatever the marks.
TEST(ListScreen, MarksCostAnArrowMoveNothing) {
    ScratchDir dir;
    fresh_program();
    fixture_probed(fourteen_marks());
    int page = 0;
    push({27});
    list_screen(page);
    const size_t before = console_output().size();
    push({0, 80, 27});
    list_screen(page);
    EXPECT_LT(console_output().size() - before, 60u) << console_output().substr(before);
}

// n hides the boards that do not answer and shows them again; the arrow
// keeps to its board, or goes to the next one listed; row 25 says what n
// did until the next key. Enter then names the board under the arrow.
TEST(ListScreen, NHidesTheBoardsThatDoNotAnswer) {
    const std::vector<int> kDown{0, 80};
    const struct {
        const char* note;
        std::vector<std::vector<int>> keys;  // ending in Enter
        const char* file;
        bool hiding;  // afterwards
    } rows[] = {
        {"the arrow stays on its board", {kDown, kDown, kDown, {'n'}, {13}}, "file0003", true},
        {"a hidden board under the arrow gives way to the next",
         {kDown, kDown, {'n'}, {13}},
         "file0003",
         true},
        {"the rest close up", {{'n'}, kDown, kDown, {13}}, "file0003", true},
        {"n again shows them", {kDown, kDown, {'n'}, {'n'}, {13}}, "file0003", false},
        {"upper-case N does nothing here", {{'N'}, kDown, kDown, {13}}, "file0002", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        ScratchDir dir;
        fresh_program();
        fixture_probed(fourteen_marks());
        int page = 0;
        for (const auto& k : r.keys) push(k);
        EXPECT_EQ(list_screen(page).file, r.file);
        EXPECT_EQ(g_list.hiding, r.hiding);
    }

    // What the page shows while hiding: Board 002 and 013 are left out,
    // the others close up into the left column, and the note stands until
    // the next key (the keys run out on it).
    ScratchDir dir;
    fresh_program();
    fixture_probed(fourteen_marks());
    int page = 0;
    push({'n'});
    EXPECT_TRUE(run_until_exit([&] { list_screen(page); }).input_ended);
    EXPECT_EQ(text_at(1, 11, 13), "    Board 003");
    EXPECT_EQ(text_at(1, 20, 13), "\xFB   Board 012");
    EXPECT_EQ(con_row_text(9).substr(40), std::string(40, ' '));
    EXPECT_TRUE(centered_on(25, "Boards that do not answer hidden (2).  N shows them again."));
    EXPECT_EQ(con_attr_at(centered_column("Boards"), 25), 0x1F);
    EXPECT_TRUE(centered_on(6, "Total number of BBS's:  14")) << "the total counts every board";
    // Kept for the list's next visit; the next key takes the note away.
    push({0, 80, 27});
    list_screen(page);
    EXPECT_EQ(text_at(5, 11, 9), "Board 003");
    EXPECT_TRUE(centered_on(25, "Press A to add a new BBS, or E to edit, or D to delete."));
    push({'n'});
    EXPECT_TRUE(run_until_exit([&] { list_screen(page); }).input_ended);
    EXPECT_TRUE(centered_on(25, "Boards that do not answer shown.  N hides them again."));
    EXPECT_EQ(text_at(5, 11, 9), "Board 002");
}

// When n leaves no board of the chosen ones, the list says how many it
// hides, and n there shows them again.
TEST(ListScreen, NHidingEveryBoardListed) {
    ScratchDir dir;
    fresh_program();
    fixture_probed({M::kNotAnswering, M::kNotAnswering});
    int page = 0;
    push({'n'});
    EXPECT_EQ(list_screen(page).key, 'n');
    EXPECT_TRUE(g_list.hiding);
    push({'x', 'N'});
    EXPECT_EQ(list_screen(page).key, 'n');
    EXPECT_TRUE(centered_on(10, "No BBS's selected."));
    EXPECT_TRUE(centered_on(11, "2 boards that do not answer are hidden: press N to show them."));
    EXPECT_FALSE(g_list.hiding);
    push({27});
    list_screen(page);
    EXPECT_EQ(text_at(5, 9, 9), "Board 000");

    // With nothing hidden, n on the empty list waits like any other key.
    g_directory.selection.page0_mask = 1;
    push({'n', 's'});
    EXPECT_EQ(list_screen(page).key, 's');
    EXPECT_EQ(con_row_text(11), std::string(80, ' '));
}

// No status file: nothing to hide, and row 25 says why.
TEST(ListScreen, NBeforeAnyProbe) {
    ScratchDir dir;
    fresh_program();
    fixture_probed(std::vector<BoardMark>(3, M::kNeverTried), false);
    int page = 0;
    push({'n', 0, 80, 13});
    EXPECT_EQ(list_screen(page).file, "file0001");
    EXPECT_FALSE(g_list.hiding);
    push({'n'});
    EXPECT_TRUE(run_until_exit([&] { list_screen(page); }).input_ended);
    EXPECT_TRUE(centered_on(25, "No board has been tried yet: every one is shown."));
}

}  // namespace
