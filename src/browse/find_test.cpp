#include "browse/find.h"

#include <gtest/gtest.h>

#include "browse/list_screen.h"
#include "browse/list_state.h"
#include "fixtures.h"

namespace {

// Types `text` after '/', then Enter.
// (As key codes: a name's CP437 letters are typed as they are.)
void push_find(const std::string& text) {
    queue_key_codes("/" + text + "\r");
}

// Boards "Board 000" ... with a few named ones put in at given records.
void program_with(int count, const std::vector<std::pair<int, std::string>>& names) {
    fixture_program(count);
    for (const auto& [i, name] : names)
        record_set_name(g_directory.directory.records[static_cast<size_t>(i)], name);
}

// Runs the list until Esc and says where the arrow ended: page and slot.
std::pair<int, int> run_list(int page = 0) {
    push_keys({27});
    EXPECT_EQ(list_screen(page).key, 27);
    return {page, g_list.cursor_slot};
}

TEST(Find, FoldsAsciiAndCp437Letters) {
    struct Row {
        const char* name;
        const char* text;
        bool found;
    } rows[] = {
        {"The Rusty Modem", "rusty", true},
        {"The Rusty Modem", "MODEM", true},
        {"The Rusty Modem", "modems", false},
        {"Le Caf\x82 \x90lectronique", "CAF\x90", true},      // é and É
        {"Le Caf\x82 \x90lectronique", "\x82LECTRON", true},  // É found by é
        {"M\x81nchen Mailbox", "M\x9ANCHEN", true},           // ü and Ü
        {"Espa\xA4ol", "ESPA\xA5OL", true},                   // ñ and Ñ
        {"Cafe", "caf\x82", false},                           // an accent is not its letter
        {"Anything", "", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " / " + r.text);
        EXPECT_EQ(find_name_contains(r.name, r.text), r.found);
    }
}

TEST(Find, MovesOnFromTheArrowAndWraps) {
    program_with(10, {{2, "Alpha Node"}, {7, "Alpha Centauri"}});
    push_find("alpha");
    EXPECT_EQ(run_list(), std::make_pair(0, 2));
    // From the arrow on: the next one, then round to the first again.
    push_find("alpha");
    EXPECT_EQ(run_list(), std::make_pair(0, 7));
    push_find("alpha");
    EXPECT_EQ(run_list(), std::make_pair(0, 2));
    // The arrow is drawn where it went, and row 25 has its footer back.
    EXPECT_EQ(con_row_text(11).substr(1, 3), "-->");
    EXPECT_EQ(con_row_text(9).substr(1, 3), "   ");
    EXPECT_TRUE(centered_on(25, "Press A to add a new BBS, or E to edit, or D to delete."));
}

TEST(Find, TurnsThePageAndRepeatsOnAnEmptyLine) {
    program_with(60, {{5, "Pine Hollow"}, {30, "Pine Barrens"}, {55, "Lonesome Pine"}});
    store_set_read_only(true);  // callers find boards as the SysOp does
    push_find("pine");
    EXPECT_EQ(run_list(), std::make_pair(0, 5));
    push_find("");  // the last search again
    EXPECT_EQ(run_list(), std::make_pair(1, 6));
    EXPECT_EQ(con_row_text(15).substr(1, 3), "-->");  // slot 6: row 15, left column
    push_find("");
    EXPECT_EQ(run_list(1), std::make_pair(2, 7));
    push_find("");  // wraps back to page 0
    EXPECT_EQ(run_list(2), std::make_pair(0, 5));
}

TEST(Find, NoMatchLeavesANoteUntilTheNextKey) {
    program_with(10, {{3, "Dragon's Lair"}});
    g_list.cursor_slot = 3;
    push_find("zebra");
    int page = 0;
    // The keys run out right after the note is drawn.
    EXPECT_EQ(run_until_exit([&] { list_screen(page); }).status, 0);
    EXPECT_NE(con_row_text(25).find("No board's name contains \"zebra\"."), std::string::npos);
    EXPECT_EQ(con_attr_at(1, 25) & 0x0F, 12);  // light red
    EXPECT_EQ(g_list.cursor_slot, 3);

    // The next key clears it and keeps its own meaning: Down moves on.
    program_with(10, {});
    g_list.cursor_slot = 3;
    push_find("zebra");
    push_keys({0, 80});
    EXPECT_EQ(run_list(), std::make_pair(0, 4));
    EXPECT_TRUE(centered_on(25, "Press A to add a new BBS, or E to edit, or D to delete."));
}

TEST(Find, EscLeavesThePromptAndTheArrow) {
    program_with(10, {{6, "Target"}});
    g_list.cursor_slot = 1;
    push_keys({'/', 't', 'a', 27});
    EXPECT_EQ(run_list(), std::make_pair(0, 1));
    EXPECT_EQ(g_list.last_find, "");
    EXPECT_TRUE(centered_on(25, "Press A to add a new BBS, or E to edit, or D to delete."));
}

TEST(Find, PromptEditsAndShowsGlyphs) {
    program_with(10, {{4, "Abc"}});
    // Backspace and Left both take back; an extended key is ignored.
    push_keys({'/', 'x', 8, 'a', 'q', 0, 75, 0, 72, 'b', 'c'});
    int page = 0;
    EXPECT_EQ(run_until_exit([&] { list_screen(page); }).status, 0);
    EXPECT_EQ(con_row_text(25).substr(0, 10), "Find: abc ");
    EXPECT_EQ(con_attr_at(7, 25), 0x1F);  // typed text in white

    program_with(10, {{4, "Abc"}});
    push_keys({'/', 'x', 8, 'a', 'q', 0, 75, 0, 72, 'b', 'c', 13});
    EXPECT_EQ(run_list(), std::make_pair(0, 4));
}

TEST(Find, SlashDoesNothingOnTheEmptyList) {
    fixture_program(3, [](int) { return AttributeBlock{1, 0, 0}; });
    g_directory.selection.page0_mask = 2;
    push_keys({'/', 'x', 13, 27});
    int page = 0;
    EXPECT_EQ(list_screen(page).key, 27);
    EXPECT_EQ(con_row_text(25).find("Find"), std::string::npos);
}

}  // namespace
