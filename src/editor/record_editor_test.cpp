/*
 * Drives the record editor with scripted keys against an init file in a scratch folder, then
 * compares the file's bytes and reads the screen back. A test queues its keys first and then calls
 * edit or remove, which fail it when the editor wants more keys than it was given or leaves some
 * unused. Keys follow the order of the prompts: the name and Enter, the category menu's keys, then
 * one for a notice when a change is refused. An arrow or page key is two values, a 0 and then its
 * code.
 */
#include "editor/record_editor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "fixtures.h"

namespace {

using namespace std::string_literals;

// Two small selection pages: page 0 has options of bits 1 and 2 on rows 5
// and 6 of the left column and bit 4 on the right; page 1 bit 1 on row 5.
const char* kPage0 =
    "1\n3\nPick\n--options--\n5\n1\nFiles\n6\n2\nGames\n--options--\n5\n4\nAmiga\n";
const char* kPage1 = "--options--\n5\n1\nFree\n--options--\n5\n2\nNorth\n";

// A folder with three boards in init, the page files, and the program
// loaded from it; the user's own choice of categories is set to something
// the editor must put back.
struct EditorTest : testing::Test {
    ScratchDir dir;
    const Selection users_choice{2, 1, 0};

    // Called again by hand in the tests whose rows change init, since gtest runs it once for a
    // whole test: it writes the three boards afresh, so no row starts from what the row before
    // left.
    void SetUp() override {
        dir.write("select.0", kPage0);
        dir.write("select.1", kPage1);
        dir.write("init", init_count_bytes(3) + init_record_bytes("Alpha", 1, 0, 0x200) +
                              init_record_bytes("Beta", 2, 1, 0) +
                              init_record_bytes("Gamma", 4, 2, 0));
        fixture_program(0);
        ASSERT_EQ(directory_read("init", g_directory.directory).status, LoadStatus::kOk);
        g_directory.selection = users_choice;
    }

    void keys(std::initializer_list<int> k) { push_keys(k); }
    void type(std::string_view text) { push_keys(text); }

    // Runs the editor; it must use up every scripted key and no more.
    void edit(int key, int record = -1) {
        // Key 'a' adds whatever `record` says; another key edits `record`.
        const ConsoleExit e = run_until_exit([&] { edit_record(key == 'a' ? -1 : record); });
        EXPECT_EQ(e.status, -1) << "the editor waited for more keys than the test gave";
        EXPECT_TRUE(keys_left().empty()) << "keys left over";
        EXPECT_EQ(g_directory.selection, users_choice) << "the user's choice is put back";
    }
    void remove(int record) {
        const ConsoleExit e = run_until_exit([&] { delete_record(record); });
        EXPECT_EQ(e.status, -1) << "the editor waited for more keys than the test gave";
        EXPECT_TRUE(keys_left().empty()) << "keys left over";
    }
    std::string init() const { return dir.read("init"); }
};

TEST_F(EditorTest, AddWritesANewLastRecord) {
    type("Delta\r");
    // Space ticks Files (1), 0 and 80 are Down, and Space ticks Games (2): 1 + 2 is the 3 in
    // Delta's first mask.
    keys({' ', 0, 80, ' ', 13});  // Files and Games ticked, Enter
    edit('a');
    EXPECT_EQ(init(), init_count_bytes(4) + init_record_bytes("Alpha", 1, 0, 0x200) +
                          init_record_bytes("Beta", 2, 1, 0) + init_record_bytes("Gamma", 4, 2, 0) +
                          init_record_bytes("Delta", 3, 0, 0));
}

TEST_F(EditorTest, AddingShowsThePromptAndTheNewRecordsCategoriesStartEmpty) {
    type("Delta\r");
    keys({13});
    edit('a');
    // Record 3 starts at byte 143, after the two-byte count and three records of 47 bytes.
    EXPECT_EQ(init().substr(2 + 3 * 47), init_record_bytes("Delta", 0, 0, 0));
}

TEST_F(EditorTest, AbandonedAddsStoreNothing) {
    struct Row {
        const char* note;
        // An empty name ends the add before the menu opens, so that row has a single key. The
        // others tick an option first, and the tick must go with the add.
        std::string keys;
    } rows[] = {
        {"an empty name", "\r"},
        {"Esc in the menu", "Delta\r \x1b"},
        {"q in the menu", "Delta\r q"},
        {"Ctrl+C in the menu", "Delta\r \x03"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        const std::string before = init();
        type(r.keys);
        edit('a');
        EXPECT_EQ(init(), before);
        EXPECT_EQ(directory_count(), 3);
    }
}

TEST_F(EditorTest, Edits) {
    struct Row {
        const char* note;
        // A std::string with its length, not a C string, because the zeros that begin arrow and
        // page keys would end one; the literals holding them carry the s suffix for the same
        // reason.
        std::string keys;
        // In the PgDn row Beta's page 1 mask is 1 already, so Space takes Free off again and the
        // record ends as 2, 0, 0.
        std::string record;  // record 1 afterwards
    } rows[] = {
        {"name only", "Bravo\r\r", init_record_bytes("Bravo", 2, 1, 0)},
        // Down, Space: Games off; Up, Right, Space: Amiga on.
        {"categories only", "\r\x00\x50 \x00\x48\x00\x4d \r"s, init_record_bytes("Beta", 4, 1, 0)},
        {"Esc in the menu keeps the categories but stores the name", "Bravo\r \x1b",
         init_record_bytes("Bravo", 2, 1, 0)},
        {"PgDn, then a tick on page 1", "\r\x00\x51 \r"s, init_record_bytes("Beta", 2, 0, 0)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        SetUp();
        type(r.keys);
        edit('e', 1);
        EXPECT_EQ(init().substr(2 + 47, 47), r.record);
        // Still three records: an edit replaces its board in place and appends nothing.
        EXPECT_EQ(init().size(), 2u + 3 * 47);
    }
}

TEST_F(EditorTest, GroupMaskRidesThroughAnEdit) {
    for (const char* keys : {"\r \r", "\r \x1b"}) {
        SCOPED_TRACE(keys);
        SetUp();
        type(keys);
        edit('e', 0);
        // The third mask stands after the count (2), the name field (35) and two masks of 4 bytes.
        // 0x200 is 00 02 00 00 with the low byte first, and the explicit length 4 keeps its zeros.
        EXPECT_EQ(init().substr(2 + 35 + 8, 4), std::string("\x00\x02\x00\x00", 4));
    }
}

TEST_F(EditorTest, AnUntouchedRecordKeepsItsBytes) {
    // Bytes after a name's zero are kept through a save of other changes.
    std::string raw = init_record_bytes("Beta", 2, 1, 0);
    // Bytes 10 to 14 lie inside the 35-byte name field but past the zero that ends "Beta" at byte
    // 4, so they are no part of the name.
    raw.replace(10, 5, "junk!");
    dir.write("init", init_count_bytes(2) + init_record_bytes("Alpha", 1, 0, 0) + raw);
    ASSERT_EQ(directory_read("init", g_directory.directory).status, LoadStatus::kOk);
    type("A\r\r");
    edit('e', 0);
    // Runs to the end of the file, since Beta is the last of the two boards here.
    EXPECT_EQ(init().substr(2 + 47), raw);
    EXPECT_EQ(init().substr(2, 47), init_record_bytes("A", 1, 0, 0));
}

TEST_F(EditorTest, ThePrompt) {
    type("Bra");
    // From "Bra", Backspace leaves "Br", 'v' makes "Brv", Left (0, 75) takes it back to "Br", 'a'
    // gives "Bra", Up (0, 72) does nothing and 'x' makes "Brax".
    keys({8, 'v', 0, 75, 'a', 0, 72, 'x', 13});  // Backspace and Left take back; Up is ignored
    keys({13});
    edit('e', 1);
    EXPECT_EQ(init().substr(2 + 47, 5), "Brax\0"s);
}

// Esc at the name prompt abandons the add or the edit: nothing written,
// no menu, and no board named with an Esc.
TEST_F(EditorTest, EscAtThePromptAbandons) {
    const std::string before = init();
    type("abc\x1b");
    edit('a');
    type("abc\x1b");
    edit('e', 1);
    EXPECT_EQ(init(), before);
    EXPECT_EQ(directory_count(), 3);
    EXPECT_EQ(record_name(g_directory.directory.records[1]), "Beta");
}

TEST_F(EditorTest, PromptRowsAndEcho) {
    type("Zed");
    // No Enter is queued, so the editor runs out of keys at the prompt and ConsoleEnd is thrown,
    // leaving the prompt on the screen to be read. edit() can't be used, as it expects the editor
    // to return.
    try {
        edit_record(1);
    } catch (const ConsoleEnd&) {
    }
    // Columns count from 1 on the screen and from 0 in the string, so column 5 is index 4.
    EXPECT_EQ(con_row_text(22).substr(4, 14), "BBS Name:  Zed");
    EXPECT_EQ(con_attr_at(5, 22) & 0x0F, 15);
    // The exception left edit_record midway, before its own line that puts the choice back.
    g_directory.selection = users_choice;
}

TEST_F(EditorTest, Deletes) {
    const std::string a = init_record_bytes("Alpha", 1, 0, 0x200),
                      b = init_record_bytes("Beta", 2, 1, 0),
                      c = init_record_bytes("Gamma", 4, 2, 0);
    struct Row {
        const char* note;
        int record;
        int answer;
        std::string after;
    } rows[] = {
        {"the first, with Y", 0, 'Y', init_count_bytes(2) + b + c},
        {"the middle, with y", 1, 'y', init_count_bytes(2) + a + c},
        {"the last", 2, 'y', init_count_bytes(2) + a + b},
        {"n keeps it", 1, 'n', init_count_bytes(3) + a + b + c},
        {"Enter keeps it", 1, 13, init_count_bytes(3) + a + b + c},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        SetUp();
        keys({r.answer});
        remove(r.record);
        EXPECT_EQ(init(), r.after);
        const std::string prompt = "Delete BBS at arrow:  Are you sure?  ";
        EXPECT_EQ(con_row_text(22).substr(4, prompt.size()), prompt);
    }
}

TEST_F(EditorTest, TheLastBoardIsNeverDeleted) {
    dir.write("init", init_count_bytes(1) + init_record_bytes("Only", 0, 0, 0));
    // delete_record counts the boards in memory, so the one-board file has to be read in before
    // the call.
    ASSERT_EQ(directory_read("init", g_directory.directory).status, LoadStatus::kOk);
    // This key only dismisses the refusal; the question that takes a 'y' as consent is not
    // reached.
    keys({'y'});
    remove(0);
    const std::string refusal = "You cannot delete the last BBS!  Press any key.";
    EXPECT_EQ(con_row_text(22).substr(4, refusal.size()), refusal);
    EXPECT_EQ(init(), init_count_bytes(1) + init_record_bytes("Only", 0, 0, 0));
}

// After a delete every board keeps its own advertisement.
TEST_F(EditorTest, AdvertisementsFollowTheirBoards) {
    for (int i = 0; i < 5; i++)
        g_directory.directory.records.push_back(g_directory.directory.records[0]);
    // Saved before the delete because the change is made on init as it stands on disk, which must
    // hold all eight boards.
    ASSERT_TRUE(save_directory());
    // Boards 3 and 6 are left without a file, to show that a gap moves down with its board: after
    // board 1 goes, files 2 and 5 are missing.
    for (int i : {0, 1, 2, 4, 5, 7})
        dir.write("file000" + std::to_string(i), "ad of " + std::to_string(i));
    // Occupies the name the deleted board's file would get, so that one must be kept as
    // file0001.deleted.1 and this one left as it is.
    dir.write("file0001.deleted", "an earlier delete");
    keys({'y'});
    remove(1);
    EXPECT_EQ(directory_count(), 7);
    EXPECT_EQ(dir.read("file0000"), "ad of 0");
    EXPECT_EQ(dir.read("file0001"), "ad of 2");
    EXPECT_EQ(dir.read("file0002"), "<missing>") << "board 3 had no advertisement";
    EXPECT_EQ(dir.read("file0003"), "ad of 4");
    EXPECT_EQ(dir.read("file0004"), "ad of 5");
    EXPECT_EQ(dir.read("file0005"), "<missing>");
    EXPECT_EQ(dir.read("file0006"), "ad of 7");
    EXPECT_EQ(dir.read("file0007"), "<missing>");
    EXPECT_EQ(dir.read("file0001.deleted"), "an earlier delete");
    EXPECT_EQ(dir.read("file0001.deleted.1"), "ad of 1");
}

// Stands in for a full disk: the step named "write" gets ENOSPC, the others 0 for no error.
int fail_writes(const char* step) {
    return std::strcmp(step, "write") == 0 ? ENOSPC : 0;
}

// A save that fails leaves the file and the directory in memory as they were.
TEST_F(EditorTest, AFailedSaveChangesNothing) {
    const std::string before = init();
    const auto records = g_directory.directory.records.size();
    directory_save_step = fail_writes;
    type("Delta\r\r");
    keys({'x'});  // the key the failure waits for
    edit('a');
    type("Bravo\r\r");
    keys({'x'});
    edit('e', 1);
    // 'y' confirms the delete, then 'x' dismisses the notice of the failed save.
    keys({'y', 'x'});
    remove(0);
    // The hook is a global, so it is cleared here or saves in later tests would fail too.
    directory_save_step = nullptr;
    EXPECT_NE(con_row_text(23).find("Could not save init: "), std::string::npos)
        << con_row_text(23);
    EXPECT_NE(con_row_text(23).find("  Press any key."), std::string::npos);
    // The low four bits are the text colour; 12 is light red.
    EXPECT_EQ(con_attr_at(5, 23) & 0x0F, 12);
    EXPECT_EQ(init(), before);
    EXPECT_EQ(g_directory.directory.records.size(), records);
    EXPECT_EQ(record_name(g_directory.directory.records[1]), "Beta");
}

TEST_F(EditorTest, AFullDirectoryRefusesAnAdd) {
    // Only the directory in memory grows; init keeps its three boards. The limit is tested before
    // the name prompt, so the one key queued is for the notice.
    g_directory.directory.records.resize(kMaxRecords);
    const std::string before = init();
    keys({'x'});
    edit('a');
    EXPECT_NE(con_row_text(22).find("32767"), std::string::npos);
    EXPECT_EQ(con_attr_at(5, 22) & 0x0F, 12);
    EXPECT_EQ(init(), before);
}

}  // namespace
