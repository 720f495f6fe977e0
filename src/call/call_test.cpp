#include "call/call.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "browse/list_screen.h"
#include "directory/advertisement.h"
#include "fake_boards.h"
#include "fixtures.h"
#include "shell/main_loop.h"

namespace {

using Contact = std::map<std::string, std::string>;

// A directory of four boards: one on a port of the farm's, one that
// answers by SSH, one whose advertisement gives no address, one whose
// port cannot be.
struct Boards : ScratchDir {
    explicit Boards(int port) {
        fixture_program(0);
        std::string init{4, 0};
        for (int i = 0; i < 4; i++) {
            std::string record(47, '\0');
            record.replace(0, 9, fixture_name(i));
            init += record;
        }
        write("init", init);
        write("intro", "Welcome\r\n");
        write("file0000", advertisement_make(fixture_name(0), {{"address", "127.0.0.1"},
                                                               {"port", std::to_string(port)},
                                                               {"type", "Telnet"}}));
        write("file0001",
              advertisement_make(fixture_name(1),
                                 {{"address", "127.0.0.1"}, {"port", "22"}, {"type", "SSH"}}));
        write("file0002", "\x1b[1;32mA board of the telephone only\r\n");
        write("file0003",
              advertisement_make(fixture_name(3), {{"address", "127.0.0.1"}, {"port", "70000"}}));
        load_directory();
        session_log_reset();
        SessionLog log;
        log.path = path + "/calls.log";
        session_log_begin(log);
    }
    ~Boards() { fresh_program(); }
};

std::vector<std::string> screen_rows() {
    std::vector<std::string> rows;
    for (int row = 1; row <= 25; row++) rows.push_back(con_row_text(row));
    return rows;
}

// The text a terminal was sent, escape sequences left out: what it shows
// in passing, the lines since overwritten too.
std::string shown_text() {
    std::string text;
    bool in_sequence = false;
    for (const char c : console_output()) {
        if (c == '\x1b') {
            in_sequence = true;
        } else if (in_sequence) {
            if (c >= '@' && c <= '~' && c != '[') in_sequence = false;
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace

// What C does comes from the board's contact data: nothing without an
// address; for a caller whom the site does not let call, a refusal; for
// an address that cannot be called, why; else the call, at the type's
// own port when none is given.
TEST(Call, WhatCDoesFollowsTheAddressAndWhoAsks) {
    const struct {
        const char* note;
        Contact contact;
        bool allowed;
        CallOffer offer;
        long port;
        std::string problem;
    } rows[] = {
        {"no address", {{"type", "Telnet"}, {"port", "23"}}, true, CallOffer::kNone, 0, ""},
        {"a caller who may not",
         {{"address", "bbs.example.org"}},
         false,
         CallOffer::kNotAllowed,
         23,
         ""},
        {"telnet, its own port",
         {{"address", "bbs.example.org"}},
         true,
         CallOffer::kCallable,
         23,
         ""},
        {"rlogin, its own port",
         {{"address", "bbs.example.org"}, {"type", "RLogin"}},
         true,
         CallOffer::kCallable,
         513,
         ""},
        {"raw",
         {{"address", "::1"}, {"port", "2323"}, {"type", "Raw"}},
         true,
         CallOffer::kCallable,
         2323,
         ""},
        {"ssh",
         {{"address", "bbs.example.org"}, {"type", "SSH"}},
         true,
         CallOffer::kCannot,
         22,
         "This board answers by SSH, which Dialboard does not call."},
        {"a modem",
         {{"address", "bbs.example.org"}, {"type", "Modem"}},
         true,
         CallOffer::kCannot,
         0,
         "This board answers by Modem, which Dialboard does not call."},
        {"a blank in the address",
         {{"address", "bad host"}},
         true,
         CallOffer::kCannot,
         23,
         "This board's address holds blanks or control characters."},
        {"a control in the address",
         {{"address", "bbs\x1b[2J.org"}},
         true,
         CallOffer::kCannot,
         23,
         "This board's address holds blanks or control characters."},
        {"a name too long",
         {{"address", std::string(254, 'a')}},
         true,
         CallOffer::kCannot,
         23,
         "This board's address is longer than a host name may be."},
        {"a port too big",
         {{"address", "bbs.example.org"}, {"port", "65536"}},
         true,
         CallOffer::kCannot,
         65536,
         "This board's port is not a number from 1 to 65535."},
        {"a port of no number",
         {{"address", "bbs.example.org"}, {"port", "twenty"}},
         true,
         CallOffer::kCannot,
         -1,
         "This board's port is not a number from 1 to 65535."},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        const CallTarget t = call_target_of(r.contact, "Board", r.allowed);
        EXPECT_EQ(t.offer, r.offer);
        if (r.offer != CallOffer::kNone) {
            EXPECT_EQ(t.port, r.port);
        }
        EXPECT_EQ(t.problem, r.problem);
    }
    EXPECT_EQ(call_address_text("::1", 23), "[::1]:23");
    EXPECT_EQ(call_address_text("[::1]", 23), "[::1]:23");
    EXPECT_EQ(call_address_text("bbs.example.org", 2323), "bbs.example.org:2323");
}

// A board is told "ANSI" for a caller's PC terminal program, else the
// terminal's own name when it has one.
TEST(Call, TheBoardIsToldTheUsersTerminalType) {
    const struct {
        const char* note;
        Charset charset;
        bool caller;
        std::string type;
        std::string told;
    } rows[] = {
        {"a PC terminal program", Charset::kCp437, true, "SyncTERM", "ANSI"},
        {"a UTF-8 caller who named one", Charset::kUtf8, true, "xterm-256color", "xterm-256color"},
        {"a UTF-8 caller who named none", Charset::kUtf8, true, "", "ANSI"},
        {"the SysOp's TERM", Charset::kUtf8, false, "xterm-kitty", "xterm-kitty"},
        {"the SysOp's CP437 console", Charset::kCp437, false, "linux", "linux"},
        {"the SysOp with no TERM", Charset::kUtf8, false, "", "ANSI"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        ConsoleTerminal t;
        t.charset = r.charset;
        t.caller_link = r.caller;
        t.type = r.type;
        EXPECT_EQ(call_terminal_type(t), r.told);
    }
}

// Callers of a door or the telnet service call only where the site says
// so; the user at a terminal of the program's own always may.
TEST(Call, CallersCallOnlyWhereTheSiteSaysSo) {
    fresh_program();
    EXPECT_TRUE(con_terminal().caller_link);  // the test's console is a socket
    EXPECT_FALSE(call_allowed());
    g_site.call_callers = true;
    EXPECT_TRUE(call_allowed());
    g_site.call_callers = false;
    g_console.term.in_tty = g_console.term.out_tty = true;
    EXPECT_TRUE(call_allowed());
    fresh_program();
}

// The board's screen offers C on a line of its own above the prompt, or
// says why its address cannot be called; a board without an address, or
// a caller who may not call, sees the screen as ever.
TEST(Call, TheBoardsScreenOffersTheCall) {
    const struct {
        int record;
        bool allowed;
        std::string row24;
    } rows[] = {
        {0, true, "Press C to call this board at 127.0.0.1:2323."},
        {1, true, "This board answers by SSH, which Dialboard does not call."},
        {3, true, "This board's port is not a number from 1 to 65535."},
        {2, true, ""},
        {0, false, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.record);
        Boards boards(2323);
        g_site.call_callers = r.allowed;
        push_keys("x");
        open_advertisement(ListCommand{"", 0, r.record});
        if (r.row24.empty())
            EXPECT_EQ(con_row_text(23), std::string(80, ' '));
        else
            EXPECT_TRUE(centered_on(23, r.row24));
        EXPECT_TRUE(centered_on(25, "Press any key to return to menu."));
    }
}

// Types each step's keys once the terminal has been shown its text since
// the step before: keys typed ahead would reach the board, not the screen.
struct Typist {
    std::thread thread;
    explicit Typist(std::vector<std::pair<std::string, std::string>> steps, bool end_input) {
        thread = std::thread([steps = std::move(steps), end_input] {
            size_t from = 0;
            for (size_t i = 0; i < steps.size(); i++) {
                const auto& [text, keys] = steps[i];
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                size_t at;
                while ((at = shown_text().find(text, from)) == std::string::npos) {
                    if (std::chrono::steady_clock::now() > until) {
                        ADD_FAILURE() << "never shown: " << text;
                        push_more("", true);
                        return;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
                from = at + text.size();
                push_more(keys, end_input && i + 1 == steps.size());
            }
        });
    }
    ~Typist() { thread.join(); }
    Typist(const Typist&) = delete;
    Typist& operator=(const Typist&) = delete;
};

// C calls the board from its screen and from the list. A failure is one
// line over the board's screen until a key, then the screen is back; C on
// the list does nothing for a board without an address; a caller whom the
// site does not let call is told so. Every call is a line in the log.
TEST(Call, CCallsFromTheBoardsScreenAndTheList) {
    std::vector<FakeBoard> farm_boards{{FakeBehaviour::kRefuses, "127.0.0.1", 0}};
    std::string problem;
    const FakeFarmHandle farm = fake_farm_start(farm_boards, 1, {}, problem);
    ASSERT_TRUE(farm) << problem;
    const int port = farm_boards[0].port;
    const std::string address = "127.0.0.1:" + std::to_string(port);
    {
        // From the board's screen: C, the failure's key, then Esc.
        Boards boards(port);
        g_site.call_callers = true;
        push_bytes("c", false);
        {
            const Typist user({{"The board refused the call.  Press any key.", "x"},
                               {"Press any key to return to menu.", std::string("\x1b\0", 2)}},
                              false);
            EXPECT_EQ(run_until_exit([] { open_advertisement(ListCommand{"", 0, 0}); }).status, -1);
        }
        EXPECT_NE(shown_text().find("Calling Board 000 at " + address + "...  Esc gives up"),
                  std::string::npos)
            << shown_text();
        EXPECT_TRUE(centered_on(25, "Press any key to return to menu."));
        EXPECT_TRUE(centered_on(23, "Press C to call this board at " + address + "."));
        const std::string log = boards.read("calls.log");
        EXPECT_NE(log.find(" call=0 board=\"Board 000\" to=\"" + address +
                           "\" type=telnet from_board=0 to_board=0 end=refused\n"),
                  std::string::npos)
            << log;
    }
    {
        // From the list: C on a board without an address does nothing; on
        // one with an address it opens the board's screen and calls.
        Boards boards(port);
        g_site.call_callers = true;
        push_keys({' ', 0, kScanDown, 0, kScanDown});
        run_until_exit(main_loop);
        const std::vector<std::string> list = screen_rows();

        Boards again(port);
        g_site.call_callers = true;
        push_keys({' ', 0, kScanDown, 0, kScanDown, 'c'});
        run_until_exit(main_loop);
        EXPECT_EQ(screen_rows(), list);
        EXPECT_EQ(again.read("calls.log").find("call="), std::string::npos);

        Boards third(port);
        g_site.call_callers = true;
        push_bytes(" c", false);
        {
            const Typist user({{"The board refused the call.", "x"}}, true);
            EXPECT_TRUE(run_until_exit(main_loop).input_ended);
        }
        EXPECT_TRUE(centered_on(23, "Press C to call this board at " + address + "."));
        EXPECT_NE(third.read("calls.log").find("end=refused"), std::string::npos);
    }
    {
        Boards boards(port);
        push_keys("cx");
        EXPECT_TRUE(run_until_exit([] { open_advertisement(ListCommand{"", 0, 0}); }).input_ended);
        EXPECT_NE(shown_text().find("Calling other boards is not open to callers here."),
                  std::string::npos);
        EXPECT_EQ(boards.read("calls.log").find("call="), std::string::npos);
    }
}
