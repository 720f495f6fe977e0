// The screens as a BBS's callers see them, and the texts a site sets.
#include <gtest/gtest.h>

#include <filesystem>

#include "browse/list_screen.h"
#include "directory/advertisement.h"
#include "door/session_log.h"
#include "door/site_config.h"
#include "door/time_limit.h"
#include "fixtures.h"
#include "shell/main_loop.h"
#include "ui/draw.h"
#include "ui/text_file.h"

namespace {

// A directory of `boards` boards, files written as the test needs.
struct Site : ScratchDir {
    explicit Site(int boards, bool read_only) {
        fixture_program(0);
        store_set_read_only(read_only);
        std::string init{static_cast<char>(boards), 0};
        for (int i = 0; i < boards; i++) {
            std::string record(47, '\0');
            record.replace(0, 9, fixture_name(i));
            init += record;
        }
        write("init", init);
        write("intro", "Welcome\r\n");
    }
    // The texts are program-wide: the next test must not see these.
    ~Site() { fresh_program(); }
};

// Text only: two screens that differ just in colour compare equal.
std::vector<std::string> screen_rows() {
    std::vector<std::string> rows;
    for (int row = 1; row <= 25; row++) rows.push_back(con_row_text(row));
    return rows;
}

// The space leaves the introduction. The list then asks for a key that is not there, which ends
// the run with the list still on the screen.
TEST(CallersScreens, TheListShowsTheCallersLineAndNoEditingLine) {
    Site site(3, true);
    g_site.caller = "Callers welcome";
    push_keys(" ");
    EXPECT_TRUE(run_until_exit(main_loop).input_ended);
    EXPECT_TRUE(centered_on(5, "Callers welcome"));
    EXPECT_EQ(con_row_text(25), std::string(80, ' '));
    EXPECT_TRUE(centered_on(24, "Press S to select categories, or ESC to exit the program."));
}

// A door's caller sees their name (as glyphs) and minutes left on row 5;
// the SysOp's copy keeps its own line.
TEST(CallersScreens, TheCallersLineNamesTheCallerAndTheMinutesLeft) {
    for (const bool read_only : {true, false}) {
        Site site(3, read_only);
        g_session_log.user = "Jane\x07";
        g_time_limit.minutes = 30;
        time_limit_start(g_time_limit, time_limit_now());
        push_keys(" ");
        run_until_exit(main_loop);
        EXPECT_TRUE(centered_on(5, read_only ? "Welcome, Jane\x07 - 30 minutes left - Read Only."
                                             : "Version with editor - For SysOp Use Only."));
        EXPECT_EQ(bells_rung(), 0);
    }
}

TEST(CallersScreens, AddEditAndDeleteDoNothing) {
    // What the list shows after the introduction is what it shows after
    // each editor key, and init is the same.
    std::vector<std::string> list;
    {
        // In a block of its own, so that this folder and program are gone before the next Site is
        // built.
        Site site(3, true);
        push_keys(" ");
        run_until_exit(main_loop);
        list = screen_rows();
    }
    // The leading space gets past the introduction, so that the second key reaches the list.
    for (const char* keys : {" a", " e", " d", " A", " E", " D"}) {
        SCOPED_TRACE(keys);
        Site site(3, true);
        const std::string before = site.read("init");
        push_keys(keys);
        // An editor waiting at a question would end the input as well, so only the comparisons
        // below show that the key did nothing.
        EXPECT_TRUE(run_until_exit(main_loop).input_ended);
        EXPECT_EQ(screen_rows(), list);
        EXPECT_EQ(site.read("init"), before);
    }
}

// With no boards the list shows its message instead, and row 14 has to stay blank on a read-only
// copy.
TEST(CallersScreens, AnEmptySelectionOffersNoAdding) {
    Site site(0, true);
    push_keys(" ");
    run_until_exit(main_loop);
    EXPECT_TRUE(centered_on(10, "No BBS's selected."));
    EXPECT_EQ(con_row_text(14), std::string(80, ' '));
}

TEST(CallersScreens, ABoardWithoutAnAdvertisementSaysSoPlainly) {
    Site site(3, false);
    g_directory.directory.records.clear();
    load_directory();
    push_keys("x");
    open_advertisement(ListCommand{"file0001", 0, 1});
    EXPECT_EQ(con_row_text(2).substr(0, 10), "Board 001 ");
    EXPECT_EQ(con_row_text(4).substr(0, 37), "No advertisement for this board yet. ");
    EXPECT_EQ(con_attr_at(1, 4), 0x07);
    EXPECT_TRUE(centered_on(25, "Press any key to return to menu."));
    for (int row = 1; row <= 24; row++)
        EXPECT_EQ(con_row_text(row).find("FILE READ ERROR"), std::string::npos);

    // A missing introduction is still a damaged copy.
    std::remove("intro");
    push_keys("x");
    show_introduction();
    EXPECT_TRUE(centered_on(2, "FILE READ ERROR!"));
}

// The SysOp makes a board's first advertisement with W; a caller's W, and
// Esc at any question, only return to the list.
TEST(CallersScreens, WWritesAMissingAdvertisementOnTheSysopsCopyOnly) {
    struct Case {
        bool read_only;
        const char* keys;
        bool written;
    } cases[] = {
        {true, "W", false},
        {false, "W\x1b", false},
        {false, "Wbbs.example.org\r\x1b", false},
        {false, "Wbbs.example.org\r23\r\x1b", false},
        {false, "W  bbs.example.org \r2323\rDoors, files \x01\rx", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Site site(3, c.read_only);
        g_directory.directory.records.clear();
        load_directory();
        push_keys(c.keys);
        const ConsoleExit e = run_until_exit([] {
            open_advertisement(ListCommand{"file0001", 0, 1});
        });
        EXPECT_FALSE(e.input_ended) << "waited for more keys than the test gave";
        EXPECT_TRUE(keys_left().empty());
        if (!c.written) {
            EXPECT_FALSE(std::filesystem::exists("file0001"));
            EXPECT_EQ(con_row_text(6).find("Press W"), c.read_only ? std::string::npos : 0u);
            continue;
        }
        // The card is shown at once, and its SAUCE record holds what was typed.
        std::string screen;
        for (int row = 1; row <= 25; row++) screen += con_row_text(row) + "\n";
        EXPECT_NE(screen.find("Address    bbs.example.org"), std::string::npos) << screen;
        const AdvertisementInfo info = advertisement_info_of("file0001");
        EXPECT_TRUE(info.ours);
        EXPECT_EQ(info.sauce.title, "Board 001");
        EXPECT_EQ(info.contact, (std::map<std::string, std::string>{{"address", "bbs.example.org"},
                                                                    {"comment", "Doors, files"},
                                                                    {"port", "2323"},
                                                                    {"type", "Telnet"}}));
    }
}

// An address typed with its port (host:port, [v6]:port) needs no question
// for the port; one without, or with no port that can be, is asked it.
// Ports of five digits fit the question.
TEST(CallersScreens, WTakesAnAddressWithItsPort) {
    struct Case {
        const char* keys;
        const char* address;
        const char* port;
    } cases[] = {
        {"Wbbs.example.org:2323\rDoors\rx", "bbs.example.org", "2323"},
        {"W[2001:db8::7]:23\rDoors\rx", "2001:db8::7", "23"},
        {"W2001:db8::7\r65535\rDoors\rx", "2001:db8::7", "65535"},
        {"Wbbs.example.org:99999\r23\rDoors\rx", "bbs.example.org:99999", "23"},
        {"Wbbs.example.org:\r23\rDoors\rx", "bbs.example.org:", "23"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Site site(3, false);
        g_directory.directory.records.clear();
        load_directory();
        push_keys(c.keys);
        const ConsoleExit e = run_until_exit([] {
            open_advertisement(ListCommand{"file0001", 0, 1});
        });
        EXPECT_FALSE(e.input_ended) << "waited for more keys than the test gave";
        EXPECT_TRUE(keys_left().empty());
        const AdvertisementInfo info = advertisement_info_of("file0001");
        EXPECT_EQ(info.contact, (std::map<std::string, std::string>{{"address", c.address},
                                                                    {"comment", "Doors"},
                                                                    {"port", c.port},
                                                                    {"type", "Telnet"}}));
    }
}

// Site writes no file with texts, so these lines are the program's defaults. The copy is editable,
// which brings the SysOp's line and the editing keys on row 25.
TEST(SiteTexts, WithoutASiteFileTheScreensAreAsEver) {
    Site site(3, false);
    push_keys(" ");
    run_until_exit(main_loop);
    EXPECT_TRUE(centered_on(3, "Written by the Dialboard team for Quillhaven BBS"));
    EXPECT_TRUE(centered_on(5, "Version with editor - For SysOp Use Only."));
    EXPECT_TRUE(centered_on(25, "Press A to add a new BBS, or E to edit, or D to delete."));
}

TEST(SiteTexts, NameTheSitesBbsOnEveryScreenAsGlyphs) {
    Site site(3, false);
    // Set after Site is built and before the screens are drawn. The bell and the escape sequence
    // that clears a screen would both leave a trace if they were acted on.
    g_site.maker = "Kept by \x07Sam\x1b[2J";
    g_site.bbs_name = "Harbor Lights";
    g_site.phone = "(555) 010-2000";
    push_keys(" ");
    run_until_exit(main_loop);
    // Control bytes are shown as their glyphs, never acted on.
    EXPECT_TRUE(centered_on(3, "Kept by \x07Sam\x1b[2J"));
    EXPECT_EQ(g_console.screen.bells, 0);

    run_until_exit(goodbye_screen);
    EXPECT_TRUE(centered_on(14, "Harbor Lights"));
    // Red on light grey.
    EXPECT_EQ(con_attr_at(centered_column("Harbor Lights"), 14), 0x74);
    EXPECT_TRUE(centered_on(16, "(555) 010-2000"));

    // Name and number go into the sentence on the missing-file screen too, so a site's texts reach
    // its error screen.
    show_missing_file();
    EXPECT_TRUE(centered_on(5, "Call Harbor Lights at (555) 010-2000 for an update."));
}

}  // namespace
