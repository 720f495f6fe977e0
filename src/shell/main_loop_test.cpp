#include "shell/main_loop.h"

#include <gtest/gtest.h>

#include "fixtures.h"
#include "shell/helpers.h"

namespace {

std::string text_at(int col, int row, size_t len) {
    return con_row_text(row).substr(col - 1, len);
}

// The init bytes of a directory of `count` boards named by fixture_name.
std::string init_bytes(int count) {
    std::string bytes{static_cast<char>(count & 0xFF), static_cast<char>(count >> 8)};
    for (int i = 0; i < count; i++) {
        std::string record(47, '\0');
        record.replace(0, 9, fixture_name(i));
        bytes += record;
    }
    return bytes;
}

// A scratch folder holding a small directory, and a fresh program.
struct Folder : ScratchDir {
    explicit Folder(int boards = 3) {
        fixture_program(0);
        write("init", init_bytes(boards));
        write("intro",
              "\x1b[1;33mWelcome\r\nto the directory\r\n\x1a"
              "after the end");
    }
};

TEST(Shell, PutCenteredStartsAtColumn41MinusHalfTheLength) {
    con_start_headless();
    put_centered(25, "Press any key to continue.");
    EXPECT_EQ(text_at(28, 25, 5), "Press");
    put_centered(3, std::string(70, 'x'));
    EXPECT_EQ(con_row_text(3).find('x'), 5u);
}

TEST(Shell, GoodbyeScreen) {
    con_start_headless();
    const ConsoleExit e = run_until_exit(goodbye_screen);
    EXPECT_EQ(e.status, 0);
    EXPECT_FALSE(e.input_ended);
    EXPECT_TRUE(centered_on(10, "Thank you for using Dialboard v1.0"));
    EXPECT_EQ(con_attr_at(24, 10), 0x75);
    EXPECT_TRUE(centered_on(12, "Please make sure to send your new Adds to:"));
    EXPECT_TRUE(centered_on(14, "QUILLHAVEN BBS"));
    EXPECT_EQ(con_attr_at(34, 14), 0x74);
    EXPECT_TRUE(centered_on(16, "(614) 555-0182"));
    EXPECT_EQ(con_attr_at(34, 16), 0x71);
    EXPECT_TRUE(centered_on(17, "1200-14400 baud support with v.32"));
    for (int row : {24, 25}) {
        EXPECT_EQ(con_row_text(row), std::string(80, ' '));
        EXPECT_EQ(con_attr_at(1, row), 0x07);
        EXPECT_EQ(con_attr_at(80, row), 0x07);
    }
    EXPECT_EQ(con_attr_at(1, 23), 0x75);
    EXPECT_EQ(g_console.screen.x, 0);
    EXPECT_EQ(g_console.screen.y, 23);
}

TEST(Shell, ShowTextFileReadsLikeADosTextFile) {
    struct Row {
        const char* note;
        std::string file;
        std::string row1, row2;
    } rows[] = {
        {"CRs dropped, LF is a line end", "ab\r\ncd\n", "ab", "cd"},
        {"Ctrl+Z ends the file", std::string("ab\x1a\ncd", 6), "ab", ""},
        {"a zero hides the rest of its line", std::string("ab\0xx\ncd", 8), "abcd", ""},
        {"escapes are interpreted", "\x1b[2Cab\x1b[1;31m", "  ab", ""},
        {"a 1023-character piece ends at the zero; the next piece shows",
         std::string(1023, 'a').replace(0, 3, std::string("ab\0", 3)) + "cd\n", "abcd", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        ScratchDir dir;
        con_start_headless();
        dir.write("text", r.file);
        EXPECT_TRUE(show_text_file("text"));
        EXPECT_EQ(con_row_text(1).substr(0, r.row1.size()), r.row1);
        EXPECT_EQ(con_row_text(1).substr(r.row1.size(), 2), "  ");
        EXPECT_EQ(con_row_text(2).substr(0, r.row2.size()), r.row2);
    }
}

TEST(Shell, MissingFileScreen) {
    ScratchDir dir;
    con_start_headless();
    EXPECT_FALSE(show_text_file("nothing-here"));
    EXPECT_TRUE(centered_on(2, "FILE READ ERROR!"));
    EXPECT_EQ(con_attr_at(33, 2), 0xCF);
    EXPECT_TRUE(centered_on(4, "This copy of the program is incomplete."));
    EXPECT_EQ(con_attr_at(22, 4), 0x4F);
    EXPECT_NE(con_row_text(5).find(std::string("Call Quillhaven BBS at (614) 555-0182") +
                                   " for an update."),
              std::string::npos);
    EXPECT_NE(con_row_text(8).find("May bad things happen to the person who removed the files."),
              std::string::npos);
}

TEST(Shell, SessionScreens) {
    Folder folder(30);
    folder.write("file0025", "\x1b[1;32mGreen board\x1b[44m");

    // Introduction: its text in its colours, the prompt in white.
    con_push_keys({' '});
    show_introduction();
    EXPECT_EQ(text_at(1, 1, 7), "Welcome");
    EXPECT_EQ(con_attr_at(1, 1), 0x0E);
    EXPECT_EQ(con_row_text(3).find("after"), std::string::npos);
    EXPECT_TRUE(centered_on(25, "Press any key to continue."));
    EXPECT_EQ(con_attr_at(28, 25), 0x0F);

    // The advertisement: one line end, the file, the prompt in the console's colours.
    con_push_keys({'x'});
    show_advertisement("file0025");
    EXPECT_EQ(con_row_text(1), std::string(80, ' '));
    EXPECT_EQ(text_at(1, 2, 11), "Green board");
    EXPECT_EQ(con_attr_at(1, 2), 0x0A);
    EXPECT_TRUE(centered_on(25, "Press any key to return to menu."));
    EXPECT_EQ(con_attr_at(25, 25), 0x0F);
    EXPECT_EQ(g_console.attr, 0x0F);
}

TEST(Shell, MainLoopComesBackOnTheSamePageAndSlot) {
    Folder folder(30);
    folder.write("file0025", "ad");
    con_push_keys({' ', 0, 81, 0, 80, 13, 'x'});
    con_push_keys({27});
    const ConsoleExit e = run_until_exit(main_loop);
    EXPECT_EQ(e.status, 0);
    EXPECT_FALSE(e.input_ended);
    EXPECT_TRUE(centered_on(10, "Thank you for using Dialboard v1.0"));
    // Just before the goodbye, the list stood on page 2 with the arrow on slot 1.
    EXPECT_EQ(g_program.cursor_slot, 1);
}

TEST(Shell, CtrlCOnTheListSaysGoodbye) {
    Folder folder;
    con_push_keys({' ', 3});
    const ConsoleExit e = run_until_exit(main_loop);
    EXPECT_EQ(e.status, 0);
    EXPECT_FALSE(e.input_ended);
    EXPECT_TRUE(centered_on(14, "QUILLHAVEN BBS"));
}

TEST(Shell, MissingIntroShowsTheMissingFileScreenAndGoesOn) {
    Folder folder;
    std::remove("intro");
    con_push_keys({' '});
    EXPECT_TRUE(run_until_exit(main_loop).input_ended);
    EXPECT_EQ(text_at(5, 9, 9), "Board 000");
}

TEST(Shell, MissingInitEndsWithItsMessageAndStatus1) {
    Folder folder;
    std::remove("init");
    con_push_keys({' '});
    const ConsoleExit e = run_until_exit(main_loop);
    EXPECT_EQ(e.status, 1);
    EXPECT_FALSE(e.input_ended);
    EXPECT_EQ(g_console.error_output, "\nError opening file \"init\"\n\n");
    EXPECT_EQ(con_row_text(1), std::string(80, ' '));
    EXPECT_EQ(con_attr_at(1, 1), 0x07);
}

TEST(Shell, DamagedInitIsLoadedAndTheUserIsTold) {
    Folder folder;
    folder.write("init", init_bytes(3).substr(0, 2 + 47 * 2 + 10));
    con_push_keys({' '});
    EXPECT_TRUE(run_until_exit(main_loop).input_ended);  // waiting on the damage notice
    EXPECT_NE(con_row_text(23).find("2"), std::string::npos) << con_row_text(23);
    EXPECT_EQ(con_attr_at(3, 23), 0x0C);
    fixture_program(0);
    con_push_keys({' ', 'x', 27});
    EXPECT_EQ(run_until_exit(main_loop).status, 0);
    EXPECT_EQ(g_program.directory.records.size(), 2u);
}

}  // namespace
