#include "console/probe.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "console/console.h"
#include "test_console.h"

namespace {

// What the probe's loop makes of `input` arriving in pieces of `piece`
// bytes: each piece scanned as it comes, what is held back scanned again
// with the next, and the end scanned as final.
CprScan scan_in_pieces(const std::string& input, int wanted, size_t piece) {
    CprScan total;
    std::string pending;
    auto take = [&](bool final) {
        CprScan s = cpr_scan(pending, wanted - static_cast<int>(total.replies.size()), final);
        total.keys += s.keys;
        total.replies.insert(total.replies.end(), s.replies.begin(), s.replies.end());
        pending = s.rest;
    };
    for (size_t at = 0; at < input.size(); at += piece) {
        pending += input.substr(at, piece);
        take(false);
    }
    take(true);
    return total;
}

TEST(Probe, RepliesComeOutOfTheInputAndEveryOtherByteStaysAKey) {
    struct Case {
        const char* what;
        std::string input;
        int wanted;
        std::string keys;
        std::vector<CursorPos> replies;
    };
    const Case cases[] = {
        {"two replies", "\x1b[3;1R\x1b[3;2R", 2, "", {{3, 1}, {3, 2}}},
        {"keys before, between and after", "ab\x1b[3;1Rc\x1b[3;3Rd", 2, "abcd", {{3, 1}, {3, 3}}},
        {"an arrow key is a key", "\x1b[A\x1b[12;1R\x1bOB", 2, "\x1b[A\x1bOB", {{12, 1}}},
        {"a modified arrow key is a key", "\x1b[1;5A\x1b[1;1R", 2, "\x1b[1;5A", {{1, 1}}},
        {"a lone Esc before a reply", "\x1b\x1b[3;1R", 2, "\x1b", {{3, 1}}},
        {"Alt and a key", "\x1bx", 2, "\x1bx", {}},
        {"the reply never comes", "q\x1b[12;", 2, "q\x1b[12;", {}},
        {"a reply beyond those asked for", "\x1b[3;1R\x1b[1;2R", 1, "\x1b[1;2R", {{3, 1}}},
        {"a number too long for a window", "\x1b[123456;1R", 1, "\x1b[123456;1R", {}},
        {"the size", "\x1b[25;80R", 1, "", {{25, 80}}},
    };
    for (const Case& c : cases) {
        // Whole, and a byte at a time: a read can end anywhere.
        for (size_t piece : {c.input.size(), size_t{1}}) {
            SCOPED_TRACE(std::string(c.what) + (piece == 1 ? ", a byte at a time" : ""));
            const CprScan got = scan_in_pieces(c.input, c.wanted, piece);
            EXPECT_EQ(got.keys, c.keys);
            EXPECT_EQ(got.replies, c.replies);
        }
    }
}

TEST(Probe, ColumnsMovedTellTheCharsetAndTheCornerTheSize) {
    struct Case {
        const char* what;
        std::vector<CursorPos> replies;
        bool asked_size;
        ProbeFinding want;
    };
    const Case cases[] = {
        {"no answer", {}, false, {false, false, 0, 0}},
        {"one column: UTF-8", {{3, 1}, {3, 2}}, false, {true, true, 0, 0}},
        {"two columns: CP437", {{3, 1}, {3, 3}}, false, {true, false, 0, 0}},
        {"only the first answer", {{3, 1}}, false, {true, false, 0, 0}},
        {"the size", {{3, 1}, {3, 2}, {24, 80}}, true, {true, true, 80, 24}},
        {"a cursor not kept in the window",
         {{3, 1}, {3, 3}, {999, 999}},
         true,
         {true, false, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProbeFinding f = probe_decide(c.replies, c.asked_size);
        EXPECT_EQ(f.answered, c.want.answered);
        EXPECT_EQ(f.utf8, c.want.utf8);
        EXPECT_EQ(f.cols, c.want.cols);
        EXPECT_EQ(f.rows, c.want.rows);
    }
}

// The console on a caller's link: it asks, takes the answers out of what
// the caller types, and erases what it drew.
TEST(Probe, TheConsoleAsksKeepsTheKeysAndErases) {
    struct Case {
        const char* what;
        std::string answers;  ///< what the terminal sends, keys typed among it
        Charset charset;
        int cols, rows;
        bool asks_size;
        std::string erase;
        bool telnet = false;  ///< we are the telnet server, and asked for NAWS
    };
    // A telnet client agreeing to tell its window's size, and telling it.
    const std::string naws_100x30("\xff\xfb\x1f\xff\xfa\x1f\x00\x64\x00\x1e\xff\xf0", 12);
    const Case cases[] = {
        {"a UTF-8 terminal of 80 x 24", "x\x1b[7;1Ry\x1b[7;2R\x1b[24;80Rz", Charset::kUtf8, 80, 24,
         true, "\x1b[7;1H\x1b[2K"},
        {"a CP437 terminal of 132 x 50", "x\x1b[1;1R\x1b[1;3Ryz\x1b[50;132R", Charset::kCp437, 132,
         50, true, "\x1b[1;1H\x1b[2K"},
        {"no answer, the caller gone", "xyz", Charset::kCp437, 80, 25, true, "\r\x1b[K"},
        {"telnet told the size first", naws_100x30 + "x\x1b[7;1Ry\x1b[7;2Rz", Charset::kUtf8, 100,
         30, false, "\x1b[7;1H\x1b[2K", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_console_start(c.charset == Charset::kUtf8 ? Charset::kCp437 : Charset::kUtf8);
        if (c.telnet) telnet_open(g_console.telnet, TelnetRole::kServer);
        push_bytes(c.answers);
        con_probe(c.telnet);
        EXPECT_EQ(g_console.renderer.charset, c.charset);
        EXPECT_EQ(g_console.decoder.cp437_input, c.charset == Charset::kCp437);
        // A window change signalled to the process is no news of the
        // caller's window: the size the caller told stays.
        raise(SIGWINCH);
        con_flush();
        EXPECT_EQ(g_console.term.cols, c.cols);
        EXPECT_EQ(g_console.term.rows, c.rows);
        const std::string out = console_output();
        EXPECT_EQ(out.rfind(kProbeCharset, 0), 0u) << "the probe is the first thing sent";
        EXPECT_EQ(out.find(kProbeSize) != std::string::npos, c.asks_size);
        EXPECT_NE(out.find(c.erase), std::string::npos);
        EXPECT_EQ(keys_left(), (std::vector<int>{'x', 'y', 'z'}));
    }
}

}  // namespace
