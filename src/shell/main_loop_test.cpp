#include "shell/main_loop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "base/text_reader.h"
#include "browse/list_screen.h"
#include "browse/list_state.h"
#include "fixtures.h"
#include "shell/install_dir.h"
#include "ui/text_file.h"

namespace {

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

TEST(Shell, GoodbyeScreen) {
    test_console_start();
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
        test_console_start();
        dir.write("text", r.file);
        EXPECT_TRUE(show_text_file("text"));
        EXPECT_EQ(con_row_text(1).substr(0, r.row1.size()), r.row1);
        EXPECT_EQ(con_row_text(1).substr(r.row1.size(), 2), "  ");
        EXPECT_EQ(con_row_text(2).substr(0, r.row2.size()), r.row2);
    }
}

TEST(Shell, MissingFileScreen) {
    ScratchDir dir;
    test_console_start();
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

// What sits at a text file's name may be anything; only a regular file is
// read, the rest shows as missing and never holds the program.
TEST(Shell, ShowTextFileTakesOnlyRegularFiles) {
    const struct {
        const char* note;
        std::function<void()> make;
    } rows[] = {
        {"a folder", [] { std::filesystem::create_directory("text"); }},
        {"a FIFO, which would block open(2)", [] { ASSERT_EQ(mkfifo("text", 0600), 0); }},
        {"a link to /dev/zero, which never ends",
         [] { std::filesystem::create_symlink("/dev/zero", "text"); }},
        {"a link to nowhere", [] { std::filesystem::create_symlink("nowhere", "text"); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        ScratchDir dir;
        test_console_start();
        r.make();
        EXPECT_FALSE(show_text_file("text"));
        EXPECT_TRUE(centered_on(2, "FILE READ ERROR!"));
    }
}

TEST(Shell, TextReaderStopsAtItsCap) {
    ScratchDir dir;
    dir.write("text", "abc\ndefgh\nij");
    TextReader r{data_file_fopen("text")};
    ASSERT_NE(r.file, nullptr);
    r.left = 7;
    std::string piece, all;
    while (text_read_piece(r, 1023, piece)) all += piece;
    std::fclose(r.file);
    EXPECT_EQ(all, "abc\ndef");
}

TEST(Shell, SessionScreens) {
    Folder folder(30);
    folder.write("file0025", "\x1b[1;32mGreen board\x1b[44m");

    // Introduction: its text in its colours, the prompt in white.
    push_keys({' '});
    show_introduction();
    EXPECT_EQ(text_at(1, 1, 7), "Welcome");
    EXPECT_EQ(con_attr_at(1, 1), 0x0E);
    EXPECT_EQ(con_row_text(3).find("after"), std::string::npos);
    EXPECT_TRUE(centered_on(25, "Press any key to continue."));
    EXPECT_EQ(con_attr_at(28, 25), 0x0F);

    // The advertisement: one line end, the file, the prompt in the console's colours.
    push_keys({'x'});
    open_advertisement(ListCommand{"file0025"});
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
    push_keys({' ', 0, 81, 0, 80, 13, 'x'});
    push_keys({27});
    const ConsoleExit e = run_until_exit(main_loop);
    EXPECT_EQ(e.status, 0);
    EXPECT_FALSE(e.input_ended);
    EXPECT_TRUE(centered_on(10, "Thank you for using Dialboard v1.0"));
    // Just before the goodbye, the list stood on page 2 with the arrow on slot 1.
    EXPECT_EQ(g_list.cursor_slot, 1);
}

TEST(Shell, CtrlCOnTheListSaysGoodbye) {
    Folder folder;
    push_keys({' ', 3});
    const ConsoleExit e = run_until_exit(main_loop);
    EXPECT_EQ(e.status, 0);
    EXPECT_FALSE(e.input_ended);
    EXPECT_TRUE(centered_on(14, "QUILLHAVEN BBS"));
}

TEST(Shell, MissingIntroShowsTheMissingFileScreenAndGoesOn) {
    Folder folder;
    std::remove("intro");
    push_keys({' '});
    EXPECT_TRUE(run_until_exit(main_loop).input_ended);
    EXPECT_EQ(text_at(5, 9, 9), "Board 000");
}

TEST(Shell, MissingInitEndsWithItsMessageAndStatus1) {
    Folder folder;
    std::remove("init");
    push_keys({' '});
    const ConsoleExit e = run_until_exit(main_loop);
    EXPECT_EQ(e.status, 1);
    EXPECT_FALSE(e.input_ended);
    const std::string message = "\nError opening file \"init\"\n\n";
    ASSERT_EQ(console_errors().substr(0, message.size()), message);
    // Then a hint: where it looked, and where to look instead.
    const std::string hint = console_errors().substr(message.size());
    EXPECT_NE(hint.find(folder.path), std::string::npos) << hint;
    EXPECT_NE(hint.find("-C DIR"), std::string::npos) << hint;
    EXPECT_NE(hint.find("--new=DIR"), std::string::npos) << hint;
    // The sample where this program finds it, if it has one.
    const std::string sample = install_sample_dir(install_program_folder());
    EXPECT_NE(hint.find(sample), std::string::npos) << hint;
    EXPECT_EQ(hint.find('\n'), hint.size() - 1) << "one line";
    EXPECT_EQ(con_row_text(1), std::string(80, ' '));
    EXPECT_EQ(con_attr_at(1, 1), 0x07);
}

// A folder with none of the directory's files is a first run: plain words
// naming --new, -C and the sample. One with any of them left is a copy
// that lost some, and gets the screens it always had.
TEST(Shell, FirstRunInAFolderWithNoDirectory) {
    ScratchDir dir;
    const std::string message = main_loop_first_run();
    for (const char* named : {"no directory in ", "--new=DIR", "-C DIR"})
        EXPECT_NE(message.find(named), std::string::npos) << named;
    EXPECT_NE(message.find(dir.path), std::string::npos) << message;
    const std::string sample = install_sample_dir(install_program_folder());
    EXPECT_NE(message.find(sample), std::string::npos) << message;
    EXPECT_EQ(message.back(), '\n');

    for (const char* name : {"init", "intro", "select.0", "select.1"}) {
        SCOPED_TRACE(name);
        ScratchDir some;
        some.write(name, "");
        EXPECT_EQ(main_loop_first_run(), "");
    }
}

TEST(Shell, DamagedInitIsLoadedAndTheUserIsTold) {
    Folder folder;
    folder.write("init", init_bytes(3).substr(0, 2 + 47 * 2 + 10));
    push_keys({' '});
    EXPECT_TRUE(run_until_exit(main_loop).input_ended);  // waiting on the damage notice
    EXPECT_NE(con_row_text(23).find("2"), std::string::npos) << con_row_text(23);
    EXPECT_EQ(con_attr_at(3, 23), 0x0C);
    fixture_program(0);
    push_keys({' ', 'x', 27});
    EXPECT_EQ(run_until_exit(main_loop).status, 0);
    EXPECT_EQ(g_directory.directory.records.size(), 2u);
}

// Each wait takes a whole key: the introduction left with a cursor key
// leaves no scan code behind to clear the damage notice at once; and the
// notice names the backup the save will make.
TEST(Shell, DamageNoticeWaitsForItsOwnKey) {
    Folder folder;
    folder.write("init", init_bytes(3).substr(0, 2 + 47 * 2 + 10));
    folder.write("init.bak", "an older backup");
    push_keys({0, 80});
    EXPECT_TRUE(run_until_exit(main_loop).input_ended);
    EXPECT_NE(con_row_text(23).find("2"), std::string::npos) << con_row_text(23);
    EXPECT_NE(con_row_text(24).find("kept as it was, as init.bak.1."), std::string::npos)
        << con_row_text(24);
}

}  // namespace
