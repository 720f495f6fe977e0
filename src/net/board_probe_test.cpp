/*
 * Feeds scripted board output through a whole conversation without sockets and checks the class,
 * the banner, the recognised software and the bytes sent back. Most cases go through one helper
 * that opens a talk, delivers the reads in order and ends it; the others call the steps directly
 * to see a single reply or the state between reads. The last test covers the connection type names
 * and the host and port checks a call relies on.
 */
#include "net/board_probe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/software.h"

using namespace std::string_literals;

namespace {

// The talk is kept beside the result so that a test can look at what the conversation gathered,
// such as its banner, after it has ended.
struct Heard {
    ProbeClass result;
    std::string sent;  ///< everything we sent, the opening included
    BoardTalk talk;
};

// The conversation of `kind` over `reads`, ended as `end`.
Heard talk_over(BoardKind kind, const std::vector<std::string>& reads, TalkEnd end) {
    Heard h;
    h.sent = board_talk_open(h.talk, kind);
    for (const std::string& r : reads) {
        const TalkStep step = board_talk_receive(h.talk, r);
        h.sent += step.send;
        // A finished talk gets no further reads, just as a caller would end the connection; SSH's
        // version line and a binkp frame stop it this way.
        if (step.done) break;
    }
    // Ending comes after every talk, a finished one included. It also takes in what is still
    // pending: "Login: " has no line end, so only here does it become text and the banner
    // "Login:".
    h.result = board_talk_end(h.talk, end);
    return h;
}

// Covers the order in which the outcome is decided: screen text outranks a mail greeting, and both
// outrank the way the connection ended. The binkp row is split after one byte, so nothing is
// judged until three are held: 80 10 00 has the top bit set, length 16 and command 0. The CP437
// row also has the top bit set, but its third byte, DB, is 219 and above the highest command, 10.
TEST(BoardTalk, ClassesFromWhatCame) {
    const struct {
        const char* note;
        BoardKind kind;
        std::vector<std::string> reads;
        TalkEnd end;
        ProbeClass want;
        std::string banner;
    } rows[] = {
        {"a screen",
         BoardKind::kTelnet,
         {"\x1b[2J\x1b[1mHello\x1b[0m there\r\n"},
         TalkEnd::kStopped,
         ProbeClass::kAnswered,
         "Hello there"},
        {"a prompt without a line end",
         BoardKind::kRaw,
         {"Login: "},
         TalkEnd::kStopped,
         ProbeClass::kAnswered,
         "Login:"},
        {"only blanks, controls and escape sequences",
         BoardKind::kRaw,
         {"  \r\n\a\x1b[2J\x1b]0;title\a\x1b[6n"},
         TalkEnd::kStopped,
         ProbeClass::kSilent,
         ""},
        {"nothing, then a hang-up",
         BoardKind::kTelnet,
         {},
         TalkEnd::kClosed,
         ProbeClass::kSilent,
         ""},
        {"nothing, then a reset", BoardKind::kTelnet, {}, TalkEnd::kReset, ProbeClass::kReset, ""},
        {"text, then a reset",
         BoardKind::kTelnet,
         {"Hi\r\n"},
         TalkEnd::kReset,
         ProbeClass::kAnswered,
         "Hi"},
        {"a mailer's EMSI request",
         BoardKind::kTelnet,
         {"**EMSI_REQA77E\r"},
         TalkEnd::kStopped,
         ProbeClass::kMail,
         "**EMSI_REQA77E"},
        {"a front end's EMSI request and its words for callers",
         BoardKind::kTelnet,
         {"**EMSI_REQA77E\r\nPress ESC twice for the BBS\r\n"},
         TalkEnd::kStopped,
         ProbeClass::kAnswered,
         "**EMSI_REQA77E"},
        {"a binkp frame, in two reads",
         BoardKind::kRaw,
         {"\x80", "\x10\x00SYS Mailer"s},
         TalkEnd::kStopped,
         ProbeClass::kMail,
         ""},
        {"CP437 art is no binkp frame",
         BoardKind::kRaw,
         {"\xdb\xdb\xdb\xb2\xb1\r\n"},
         TalkEnd::kStopped,
         ProbeClass::kAnswered,
         "\xdb\xdb\xdb\xb2\xb1"},
        {"a line dropped at our first telnet answer",
         BoardKind::kTelnet,
         {"\xff\xfd\x18"},
         TalkEnd::kClosed,
         ProbeClass::kMail,
         ""},
        {"a reset after negotiation",
         BoardKind::kTelnet,
         {"\xff\xfd\x18", "\xff\xfa\x18"},
         TalkEnd::kReset,
         ProbeClass::kReset,
         ""},
        {"telnet commands only",
         BoardKind::kTelnet,
         {"\xff\xfb\x01\xff\xfb\x03", "\xff\xfd\x1f"},
         TalkEnd::kStopped,
         ProbeClass::kSilent,
         ""},
        {"RLogin's acknowledgement is no text",
         BoardKind::kRLogin,
         {"\0"s},
         TalkEnd::kStopped,
         ProbeClass::kSilent,
         ""},
        {"RLogin's acknowledgement, then a screen",
         BoardKind::kRLogin,
         {"\0Welcome\r\n"s},
         TalkEnd::kStopped,
         ProbeClass::kAnswered,
         "Welcome"},
        {"SSH's version line after other lines",
         BoardKind::kSsh,
         {"Hello\r\n", "SSH-2.0-Mystic_1.12\r\n"},
         TalkEnd::kStopped,
         ProbeClass::kAnswered,
         "SSH-2.0-Mystic_1.12"},
        {"SSH 1.99 speaks 2.0 too",
         BoardKind::kSsh,
         {"SSH-1.99-OpenSSH_3.9\n"},
         TalkEnd::kStopped,
         ProbeClass::kAnswered,
         "SSH-1.99-OpenSSH_3.9"},
        {"text on an SSH port is no version line",
         BoardKind::kSsh,
         {"Welcome\r\n"},
         TalkEnd::kStopped,
         ProbeClass::kSilent,
         ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        Heard h = talk_over(r.kind, r.reads, r.end);
        // Comparing the words makes a failure readable, and the std::string on one side makes it a
        // comparison of contents, not of pointers.
        EXPECT_EQ(probe_class_word(h.result), std::string(probe_class_word(r.want)));
        EXPECT_EQ(h.talk.banner, r.banner);
    }
}

// What goes back: the cursor answered where it is asked (cut across
// reads too, and a flood of queries answered only a few times), our CR
// after silence, RLogin's handshake; SSH sends nothing and ends at its
// version line.
TEST(BoardTalk, AnswersAsATerminalWould) {
    // The first read is two bytes, one short of what the binkp check needs, so it waits and the
    // query is parsed whole once "6n" arrives.
    Heard h = talk_over(BoardKind::kTelnet, {"\x1b[", "6n"}, TalkEnd::kStopped);
    EXPECT_EQ(h.sent, "\x1b[25;80R");
    // The line stops growing at 200 bytes, but the bytes after it are still parsed, so a query
    // behind a long line gets its answer.
    h = talk_over(BoardKind::kRaw, {std::string(1000, 'x') + "\x1b[6n"}, TalkEnd::kStopped);
    EXPECT_EQ(h.sent, "\x1b[25;80R");
    std::string queries;
    for (int i = 0; i < 100; i++) queries += "\x1b[6n";
    h = talk_over(BoardKind::kRaw, {queries}, TalkEnd::kStopped);
    // One report is 8 bytes and at most 8 are sent, 64 bytes in all; answering all 100 queries
    // would take 800.
    EXPECT_LT(h.sent.size(), 100u);
    EXPECT_GT(h.sent.size(), 0u);

    BoardTalk telnet;
    board_talk_open(telnet, BoardKind::kTelnet);
    // The s suffix keeps the NUL in the expected string; a plain literal would end at the CR and
    // compare as one byte.
    EXPECT_EQ(board_talk_nudge(telnet), "\r\0"s);
    BoardTalk raw;
    board_talk_open(raw, BoardKind::kRaw);
    EXPECT_EQ(board_talk_nudge(raw), "\r");
    BoardTalk ssh;
    EXPECT_EQ(board_talk_open(ssh, BoardKind::kSsh), "");
    EXPECT_EQ(board_talk_nudge(ssh), "");
    // The version line finishes the talk at its line feed, so "more" is left unread.
    EXPECT_TRUE(board_talk_receive(ssh, "SSH-2.0-x\r\nmore").done);
    BoardTalk rlogin;
    // One NUL leads and one ends each of the three fields; the last is part of the handshake and
    // is counted through the s suffix.
    EXPECT_EQ(board_talk_open(rlogin, BoardKind::kRLogin), "\0dialboard\0dialboard\0ansi/38400\0"s);
}

// Whatever a board sends, the talk keeps a bounded line and window: a
// 1 MB line is a banner of kBannerMax bytes, and the software is found
// across the cut of two reads.
TEST(BoardTalk, KeepsLittleAndFindsTheSoftwareAcrossReads) {
    BoardTalk t;
    board_talk_open(t, BoardKind::kRaw);
    // With no line end in the read, this tests the bounds on an unfinished line: the line stops at
    // its limit while the window is cut to its tail after the read.
    board_talk_receive(t, std::string(1 << 20, 'y'));
    EXPECT_LE(t.line.size(), kBannerMax);
    EXPECT_LE(t.window.size(), software_longest());
    // The CR LF ends the long line and makes it the banner. "synch" stays in the window in lower
    // case, and the next read completes the name.
    board_talk_receive(t, "\r\nPowered by Synch");
    board_talk_receive(t, "ronet BBS\r\n");
    EXPECT_EQ(board_talk_end(t, TalkEnd::kStopped), ProbeClass::kAnswered);
    // The banner is the first line with text and is not replaced, so it is still the cut run of y,
    // not the "Powered by" line.
    EXPECT_EQ(t.banner.size(), kBannerMax);
    EXPECT_EQ(t.software, "Synchronet");
    EXPECT_EQ(software_in("welcome to some bbs"), "");
    // The text is lower case, as the window hands it over; byte AB is the one-half sign in CP437.
    EXPECT_EQ(software_in("enigma\xab bbs v0.0.13"), "ENiGMA 1/2 BBS");
}

TEST(BoardTalk, KindsAndTargets) {
    const struct {
        const char* type;
        bool known;
        BoardKind kind;
    } kinds[] = {
        {"Telnet", true, BoardKind::kTelnet},  {"telnet", true, BoardKind::kTelnet},
        {"RAW", true, BoardKind::kRaw},        {"RLogin", true, BoardKind::kRLogin},
        {"R-Login", true, BoardKind::kRLogin}, {"RLoginReversed", true, BoardKind::kRLogin},
        {"SSH", true, BoardKind::kSsh},        {"SSHNA", true, BoardKind::kSsh},
        {"Modem", false, BoardKind::kTelnet},  {"TelnetS", false, BoardKind::kTelnet},
        {"", false, BoardKind::kTelnet},
    };
    for (const auto& k : kinds) {
        BoardKind got = BoardKind::kTelnet;
        EXPECT_EQ(board_link_kind_of(k.type, got), k.known) << k.type;
        // For an unknown type only the refusal counts; the kind in those rows is a filler and is
        // not compared.
        if (k.known) {
            EXPECT_EQ(got, k.kind) << k.type;
        }
    }
    // An empty string means the target is acceptable. These three lines and the loop below pin
    // both edges: 253 characters pass and 254 do not, ports 1 and 65535 pass, 0 and 65536 do not.
    EXPECT_EQ(board_link_problem("bbs.example.org", 23), "");
    EXPECT_EQ(board_link_problem("::1", 65535), "");
    EXPECT_EQ(board_link_problem(std::string(253, 'a'), 1), "");
    // Ports are held as long so that -1 and 65536 reach the check as written, not wrapped into
    // range.
    for (const auto& [host, port] : std::vector<std::pair<std::string, long>>{
             {"", 23},
             {std::string(254, 'a'), 23},
             {"bbs example.org", 23},
             {"bbs.example.org\t", 23},
             {"bbs\x1b[2J", 23},
             {"bbs.example.org", 0},
             {"bbs.example.org", 65536},
             {"bbs.example.org", -1},
         })
        EXPECT_NE(board_link_problem(host, port), "") << host << ":" << port;
}

}  // namespace
