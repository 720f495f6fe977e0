#include "console/console.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <functional>
#include <vector>

#include "test_console.h"

namespace {

struct Pos {
    int col, row;
};

Pos cursor() {
    return {g_console.screen.x + 1, g_console.screen.y + 1};
}

// The console operations, each from a fresh console with the cursor where
// the row puts it.
TEST(Console, Operations) {
    struct Row {
        const char* note;
        std::function<void()> act;
        Pos cursor;
        std::function<void()> check;
    } rows[] = {
        {"goto moves", [] { con_goto(80, 25); }, {80, 25}, nullptr},
        {"goto outside the screen is ignored",
         [] {
             con_goto(10, 5);
             con_goto(81, 5);
             con_goto(0, 5);
             con_goto(10, 26);
             con_goto(10, 0);
         },
         {10, 5},
         nullptr},
        {"write advances",
         [] { con_write("abc"); },
         {4, 1},
         [] { EXPECT_EQ(con_row_text(1).substr(0, 3), "abc"); }},
        {"a character in column 80 moves on at once",
         [] {
             con_goto(80, 3);
             con_write("x");
         },
         {1, 4},
         [] { EXPECT_EQ(con_row_text(3)[79], 'x'); }},
        {"10 goes down in the same column",
         [] {
             con_goto(7, 3);
             con_write("\n");
         },
         {7, 4},
         nullptr},
        {"13 goes to column 1",
         [] {
             con_goto(7, 3);
             con_write("\r");
         },
         {1, 3},
         nullptr},
        {"8 goes left but never past column 1",
         [] {
             con_goto(2, 3);
             con_write("\b\b\b");
         },
         {1, 3},
         nullptr},
        {"7 rings and does not move",
         [] {
             con_goto(5, 5);
             con_write("\a");
         },
         {5, 5},
         [] { EXPECT_EQ(g_console.screen.bells, 1); }},
        {"10 on row 25 scrolls",
         [] {
             con_goto(1, 2);
             con_write("top");
             con_goto(3, 25);
             con_write("\n");
         },
         {3, 25},
         [] { EXPECT_EQ(con_row_text(1).substr(0, 3), "top"); }},
        {"the bottom-right cell scrolls",
         [] {
             con_goto(1, 25);
             con_write("last");
             con_goto(80, 25);
             con_set_attr(0x1E);
             con_write("z");
         },
         {1, 25},
         [] {
             EXPECT_EQ(con_row_text(24).substr(0, 4), "last");
             EXPECT_EQ(con_row_text(24)[79], 'z');
             EXPECT_EQ(con_row_text(25), std::string(80, ' '));
         }},
        {"clear_eol blanks to column 80 and keeps the cursor",
         [] {
             con_write(std::string(80, 'q'));
             con_set_attr(0x4F);
             con_goto(75, 1);
             con_clear_eol();
         },
         {75, 1},
         [] {
             EXPECT_EQ(con_row_text(1), std::string(74, 'q') + std::string(6, ' '));
             EXPECT_EQ(con_attr_at(74, 1), 0x07);
             EXPECT_EQ(con_attr_at(75, 1), 0x4F);
             EXPECT_EQ(con_attr_at(80, 1), 0x4F);
             EXPECT_EQ(con_attr_at(1, 2), 0x07);
         }},
        {"clear fills in the current attribute and homes",
         [] {
             con_goto(9, 9);
             con_set_attr(0x1F);
             con_clear();
         },
         {1, 1},
         [] {
             EXPECT_EQ(con_attr_at(1, 1), 0x1F);
             EXPECT_EQ(con_attr_at(80, 25), 0x1F);
         }},
        {"set_color keeps the background, takes foreground and blink",
         [] {
             con_set_attr(0x1F);
             con_set_color(0x8E);
             con_write("a");
             con_set_color(0x74);
             con_write("b");
         },
         {3, 1},
         [] {
             EXPECT_EQ(con_attr_at(1, 1), 0x9E);
             EXPECT_EQ(con_attr_at(2, 1), 0x14);
         }},
        {"glyph writing draws control codes",
         [] {
             con_goto(5, 5);
             con_write_glyphs(std::string("\a\b\n\r\x1b", 5));
         },
         {10, 5},
         [] { EXPECT_EQ(con_row_text(5).substr(4, 5), std::string("\a\b\n\r\x1b", 5)); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        test_console_start();
        row.act();
        EXPECT_EQ(cursor().col, row.cursor.col);
        EXPECT_EQ(cursor().row, row.cursor.row);
        if (row.check) row.check();
    }
}

// The text path draws in its own colours and leaves the console's alone.
TEST(Console, TextPathKeepsItsOwnAttribute) {
    test_console_start();
    con_set_attr(0x1F);
    con_ansi_begin();
    con_ansi_write("\x1b[1;31mred");
    EXPECT_EQ(con_attr_at(1, 1), 0x0C);
    EXPECT_EQ(g_console.attr, 0x1F);
    con_write("!");
    EXPECT_EQ(con_attr_at(4, 1), 0x1F);
    // A new file starts in light grey, whatever the last one ended with.
    con_ansi_begin();
    con_ansi_write("g");
    EXPECT_EQ(con_attr_at(5, 1), 0x07);
}

TEST(Console, KeysComeFromTheScriptThenTheProgramEnds) {
    test_console_start();
    push_keys({0, 72, 'a'});
    EXPECT_EQ(con_read_key(), 0);
    EXPECT_EQ(con_read_key(), 72);
    EXPECT_EQ(con_read_key(), 'a');
    try {
        con_read_key();
        FAIL() << "no exit";
    } catch (const ConsoleEnd& e) {
        EXPECT_EQ(e.cause, EndCause::kHangUp);
        EXPECT_EQ(e.status, 0);
    }
}

// Keys typed as a terminal sends them come back as the keyboard gives
// them, in either charset; an Esc is the Esc key even when more follows.
TEST(Console, TypedKeysReadAsTheKeyboardGivesThem) {
    const std::vector<int> keys = {27, 'x', 0,  72,  0,   80, 0,  75,  0,    77,   0,    71, 0,
                                   79, 0,   73, 0,   81,  0,  82, 0,   83,   0,    15,   0,  59,
                                   0,  62,  0,  63,  0,   68, 0,  133, 0,    134,  0,    30, 0,
                                   44, 27,  27, '[', 'A', 13, 8,  3,   0x82, 0xDB, 0xFF, 27};
    for (Charset charset : {Charset::kUtf8, Charset::kCp437}) {
        SCOPED_TRACE(charset == Charset::kUtf8 ? "UTF-8" : "CP437");
        test_console_start(charset);
        push_keys(keys);
        EXPECT_EQ(keys_left(), keys);
    }
}

// The end of input is a hang-up: what came before it still counts, a lone
// Esc at the very end included, and then the program ends with status 0.
TEST(Console, HangUpAfterALoneEsc) {
    test_console_start();
    push_bytes("a\x1b");
    EXPECT_EQ(con_read_key(), 'a');
    EXPECT_EQ(con_read_key(), 27);
    const ConsoleExit e = run_until_exit([] { con_read_key(); });
    EXPECT_TRUE(e.input_ended);
    EXPECT_EQ(e.status, 0);
}

// A lone Esc with the caller still there is the Esc key once the wait for
// the rest of a sequence is over, and what comes next reads afresh.
TEST(Console, LoneEscResolvesAfterTheWait) {
    test_console_start();
    push_bytes("\x1b", false);
    EXPECT_EQ(con_read_key(), 27);
    push_bytes("[B");
    EXPECT_EQ(keys_left(), std::vector<int>({'[', 'B'}));
}

// ESC [ with nothing after it is Esc and '[' once the Esc wait is over,
// and a key typed after the wait is that key, not the end of a sequence:
// whether the program waited for a key, for another node's lock, or for
// the answers of the terminal probe while the line was quiet.
TEST(Console, ALoneCsiThenAKeyAfterTheWaitGivesTheKey) {
    const struct {
        const char* note;
        void (*wait)();
    } rows[] = {
        {"a key wait", [] { EXPECT_EQ(con_read_key(), 27); }},
        {"a lock's wait, as it watches the line again and again",
         [] {
             for (int i = 0; i < 8; i++) con_watch_input(50);
         }},
        {"the probe", [] { con_probe(); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        test_console_start();
        push_bytes("\x1b[", false);
        r.wait();
        push_bytes("x");
        std::vector<int> keys = keys_left();
        if (!keys.empty() && keys.front() == 27) keys.erase(keys.begin());
        EXPECT_EQ(keys, std::vector<int>({'[', 'x'}));
    }
}

// What reaches the terminal is the screen model, in either charset.
TEST(Console, TheTerminalShowsTheScreen) {
    for (Charset charset : {Charset::kUtf8, Charset::kCp437}) {
        SCOPED_TRACE(charset == Charset::kUtf8 ? "UTF-8" : "CP437");
        test_console_start(charset);
        con_set_attr(0x1E);
        con_clear();
        con_goto(3, 4);
        con_write_glyphs("\x01 Caf\x82 \xDB\xB0");
        con_set_color(0x8C);
        con_goto(80, 25);
        con_write("!");
        con_flush();
        EXPECT_EQ(vt_compare(console_terminal(), g_console.screen), "");
    }
}

// Typed bytes go through the decoder; a character CP437 lacks rings the bell.
TEST(Console, TypedCharactersCp437LacksRingTheBell) {
    test_console_start();
    push_bytes("\xe4\xb8\xad\xc3\xa9\x1b[B");  // a CJK character, é, Down
    EXPECT_EQ(con_read_key(), 0x82);
    EXPECT_EQ(bells_rung(), 1);
    EXPECT_EQ(con_read_key(), 0);
    EXPECT_EQ(con_read_key(), 80);
}

// A door's input (a socket, not a terminal) has the caller's telnet
// commands taken out, an overlong subnegotiation whole, and nothing goes
// back: the BBS negotiates, not the door.
TEST(Console, ADoorsTelnetCommandsAreNoKeys) {
    test_console_start(Charset::kCp437);
    push_bytes(
        "\xff\xfd\x18"  // DO TERMINAL-TYPE
        "a\xff\xfa\x18" +
        std::string(20000, 's') + "\xff\xf0\x1b\xff\xf1[B\xff\xff");
    EXPECT_EQ(keys_left(), std::vector<int>({'a', 0, 80, 0xFF}));
    EXPECT_EQ(console_output().find('\xff'), std::string::npos);
}

TEST(Console, ExitSendsTheScreenAndResetsColours) {
    test_console_start();
    con_set_attr(0x75);
    con_clear();
    con_write("bye");
    const ConsoleExit e = run_until_exit([] { con_end(EndCause::kQuit); });
    EXPECT_FALSE(e.input_ended);
    const std::string output = console_output();
    EXPECT_NE(output.find("bye"), std::string::npos);
    EXPECT_EQ(output.substr(output.size() - 4), "\x1b[0m");
}

// On a terminal of 24 rows the terminal's first row is the screen's second,
// and the last row (the list's "Press A to add...") shows.
TEST(Console, TwentyFourRowsShowRowsTwoToTwentyFive) {
    test_console_start();
    g_console.term.rows = 24;
    con_set_attr(0x1E);
    con_clear();
    con_goto(1, 2);
    con_write("second");
    con_goto(1, 25);
    con_write("last");
    con_flush();
    const VtTerminal vt = console_terminal();
    EXPECT_EQ(vt.cells[0][0].ch, 's');
    EXPECT_EQ(vt.cells[23][0].ch, 'l');
    EXPECT_EQ(vt.scrolls, 0);
}

// While the size notice shows, Esc, q, Q and Ctrl+C end the program with
// status 0 and every other key is dropped, never left for the screen.
TEST(Console, SizeNoticeTakesOnlyTheEndingKeys) {
    for (int ending : {27, int{'q'}, int{'Q'}, 3}) {
        SCOPED_TRACE(ending);
        test_console_start();
        g_console.term.rows = 20;
        push_keys({'x', 0, 80, '\r', ending, 'y'});
        const ConsoleExit e = run_until_exit([] {
            con_read_key();
            ADD_FAILURE() << "a key reached the screen";
        });
        EXPECT_FALSE(e.input_ended);
        EXPECT_EQ(e.status, 0);
        EXPECT_NE(
            console_output().find("Dialboard needs a terminal of 80 x 24; this one is 80 x 20."),
            std::string::npos);
    }
    // Other keys only: nothing is acted on, and the hang-up ends the program.
    test_console_start();
    g_console.term.cols = 79;
    push_keys({'x', 'a', 0, 72});
    const ConsoleExit e = run_until_exit([] {
        con_read_key();
        ADD_FAILURE() << "a key reached the screen";
    });
    EXPECT_TRUE(e.input_ended);
}

// What the caller sends, taken as the other party would: a poll on the
// line, then con_line_take, until `size` bytes have come or a deadline.
std::string take_until(size_t size) {
    std::string taken;
    const int64_t deadline = term_now_ms() + 10000;
    while (taken.size() < size && term_now_ms() < deadline) {
        pollfd p{con_line_fd(), POLLIN, 0};
        poll(&p, 1, 100);
        taken += con_line_take();
    }
    return taken;
}

// The caller's line handed to another party and taken back, on a telnet
// server link: the screen stays in the model while the terminal shows the
// other party's bytes (255 doubled); the caller's bytes come with the
// telnet commands taken out and answered, a window's size kept; taking the
// line back repaints the whole screen, the cursor hidden again.
TEST(ConsoleLine, GivenTakenAndTakenBack) {
    test_console_start(Charset::kCp437);
    telnet_open(g_console.telnet, TelnetRole::kServer);
    con_set_attr(0x1E);
    con_clear();
    con_goto(3, 4);
    con_write("The list");
    con_flush();
    const size_t before = console_output().size();

    con_line_give();
    con_line_send("Welcome to the board \xff");
    push_bytes(std::string("ab\xff\xfb\x1f\xff\xfa\x1f\x00\x64\x00\x1e\xff\xf0"  // NAWS 100 x 30
                           "c\xff\xfd\x05"                                       // DO STATUS
                           "\xff\xff"
                           "d",
                           21),
               false);
    EXPECT_EQ(take_until(5),
              "abc\xff"
              "d");
    const ConsoleTerminal t = con_terminal();
    EXPECT_EQ(t.cols, 100);
    EXPECT_EQ(t.rows, 30);
    EXPECT_TRUE(t.size_known);
    EXPECT_EQ(t.charset, Charset::kCp437);
    EXPECT_TRUE(t.caller_link);
    // Nothing of the console's goes out meanwhile.
    con_write(" changed");
    con_flush();
    const std::string given = console_output().substr(before);
    EXPECT_EQ(given.rfind("\x1b[0m\x1b[?25hWelcome to the board \xff\xff", 0), 0u) << given;
    EXPECT_NE(given.find("\xff\xfc\x05"), std::string::npos) << "DO STATUS unanswered";
    EXPECT_EQ(given.find("changed"), std::string::npos);

    con_line_take_back();
    con_flush();
    const VtTerminal vt = console_terminal();
    EXPECT_EQ(vt_compare(vt, g_console.screen), "");
    EXPECT_FALSE(vt.cursor_shown);
    EXPECT_EQ(con_row_text(4).substr(2, 16), "The list changed");

    // A caller who hangs up while the other party has the line ends the
    // session as at a key wait.
    con_line_give();
    push_bytes("e");
    const ConsoleExit e = run_until_exit([] { take_until(1000); });
    EXPECT_TRUE(e.input_ended);
}

// Taking the line back: after the other party drew, its modes go back
// before the whole screen is sent again; when it drew nothing (a call that
// never connected) only what changed goes out.
TEST(ConsoleLine, TheScreenComesBackWholeOnlyWhenDrawnOver) {
    test_console_start(Charset::kUtf8);
    con_clear();
    con_goto(3, 4);
    con_write("The board's screen");
    con_flush();
    size_t before = console_output().size();
    con_line_give();
    con_line_take_back(false);
    con_goto(3, 5);
    con_write("a line");
    con_flush();
    std::string sent = console_output().substr(before);
    EXPECT_EQ(sent.find("\x1b[2J"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("The board"), std::string::npos) << sent;
    EXPECT_NE(sent.find("\x1b[?25l"), std::string::npos) << "the cursor hidden again";

    before = console_output().size();
    con_line_give();
    con_line_send("\x1b[5;20r\x1b[?6h\x1b(0");
    con_line_take_back();
    con_flush();
    sent = console_output().substr(before);
    const size_t modes = sent.find("\x1b[r\x1b[?6l\x1b[?7h\x1b[4l\x1b[?1049l\x1b(B");
    EXPECT_NE(modes, std::string::npos) << sent;
    EXPECT_LT(modes, sent.find("\x1b[2J"));
    EXPECT_EQ(vt_compare(console_terminal(), g_console.screen), "");
}

// Bytes the terminal does not take now wait, in order, and go once it
// takes them; a terminal that takes none for the write wait is gone.
TEST(ConsoleLine, WhatTheTerminalDoesNotTakeWaits) {
    test_console_start(Charset::kCp437);
    con_line_give();
    const size_t before = console_output().size();
    hold_output(true);
    std::string big;
    for (int i = 0; big.size() < (4u << 20); i++) big += "line " + std::to_string(i) + "\r\n";
    con_line_send_some(big);
    EXPECT_GT(con_line_pending(), 0u);
    con_line_send_some("\xff");  // after them, in its turn
    hold_output(false);
    const int64_t deadline = term_now_ms() + 30000;
    while (con_line_pending() > 0 && term_now_ms() < deadline) {
        pollfd p{con_line_out_fd(), POLLOUT, 0};
        poll(&p, 1, 100);
        con_line_flush();
    }
    EXPECT_EQ(con_line_pending(), 0u);
    const int64_t until = term_now_ms() + 30000;
    while (console_output().size() < before + big.size() + 1 && term_now_ms() < until) {
        const timespec pause{0, 2'000'000};
        nanosleep(&pause, nullptr);
    }
    EXPECT_EQ(console_output().substr(before), big + "\xff");

    g_console.term.write_wait_ms = 50;
    hold_output(true);
    con_line_send_some(big);
    const ConsoleExit e = run_until_exit([] {
        const int64_t give_up = term_now_ms() + 30000;
        while (term_now_ms() < give_up) {
            pollfd p{con_line_out_fd(), POLLOUT, 0};
            poll(&p, 1, 10);
            con_line_flush();
        }
    });
    hold_output(false);
    EXPECT_TRUE(e.input_ended) << "a terminal that takes nothing is gone";
}

// A fatal signal is only noted by its handler: the wait ends the session
// with it (ConsoleEnd, kSignal), so that the program unwinds and ends in
// one place. A second one, or a program that no wait sees it in, dies of it
// from the handler. Each case runs in a child of its own, on a console of
// its own, and says how it ended.
TEST(ConsoleSignals, AFatalSignalEndsThroughTheWaitOrDiesInTheHandler) {
    const struct {
        const char* note;
        void (*after_signal)();
        bool dies;  // of SIGTERM, rather than exit 0 from the ConsoleEnd caught
    } rows[] = {
        {"a key wait sees it", [] { con_read_key(); }, false},
        {"a second one", [] { raise(SIGTERM); }, true},
        {"no wait comes",
         [] {
             // Busy elsewhere, until the handler gives up waiting for a wait.
             const int64_t until = term_now_ms() + 20 * kFatalSignalGraceMs;
             while (term_now_ms() < until) {
                 const timespec pause{0, 10'000'000};
                 nanosleep(&pause, nullptr);
             }
         },
         true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int in[2], out[2];
            if (socketpair(AF_UNIX, SOCK_STREAM, 0, in) != 0 ||
                socketpair(AF_UNIX, SOCK_STREAM, 0, out) != 0)
                _exit(10);
            ConsoleOptions options;
            options.in_fd = in[0];
            options.out_fd = out[0];
            options.charset = CharsetChoice::kUtf8;
            if (!con_start(options)) _exit(11);
            raise(SIGTERM);
            try {
                r.after_signal();
            } catch (const ConsoleEnd& e) {
                _exit(e.cause == EndCause::kSignal && e.signal == SIGTERM ? 0 : 12);
            }
            _exit(13);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        if (r.dies) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
    }
}

}  // namespace
