#include "console/telnet.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "telnet_bytes.h"

using namespace std::string_literals;

namespace {

constexpr char ECHO = 1;

constexpr TelnetRole kRoles[] = {TelnetRole::kServer, TelnetRole::kDoor};

const char* role_name(TelnetRole role) {
    return role == TelnetRole::kServer ? "server" : "door";
}

// What `wire` yields as data, read in pieces of `piece` bytes.
std::string data_of(TelnetLink& link, const std::string& wire, size_t piece) {
    // `piece` must be above 0, or the loop never advances. The last piece may be shorter, as
    // substr stops at the end of the string.
    std::string data;
    for (size_t at = 0; at < wire.size(); at += piece) {
        const TelnetInput in = telnet_receive(link, wire.substr(at, piece));
        EXPECT_FALSE(in.broken);
        data += in.data;
    }
    return data;
}

TEST(Telnet, OffersWhatTakesAClientOutOfLineMode) {
    TelnetLink link;
    const std::string offers = telnet_open(link, TelnetRole::kServer);
    for (const std::string& c : {cmd(WILL, ECHO), cmd(WILL, SGA), cmd(WILL, BINARY),
                                 cmd(DO, BINARY), cmd(DO, NAWS), cmd(DO, TTYPE)})
        EXPECT_NE(offers.find(c), std::string::npos);
    // The client's agreement is taken without a second round of answers.
    const TelnetInput in =
        telnet_receive(link, cmd(DO, ECHO) + cmd(DO, SGA) + cmd(DO, BINARY) + cmd(WILL, BINARY));
    EXPECT_EQ(in.reply, "");
    EXPECT_EQ(in.data, "");
}

// Commands go wherever the reads cut them, in either role.
TEST(Telnet, KeysComeOutWithCommandsTakenAway) {
    // Rows with a NUL inside need the s suffix: without it the string would be built only up to
    // the first NUL, and the rest of the row would never be sent.
    const struct {
        const char* note;
        std::string wire;
        std::string data;
    } rows[] = {
        {"plain keys", "ab\x1b[B", "ab\x1b[B"},
        {"a command between keys", "a" + cmd(WILL, NAWS) + "b", "ab"},
        {"NOP inside an arrow's sequence", "\033\xff\xf1[B", "\033[B"},
        {"option negotiation",
         "a\xff\xfd\x01"
         "b\xff\xfb\x03",
         "ab"},
        {"IAC IAC is one data byte 255", std::string{'x', IAC, IAC, 'y', IAC, IAC}, "x\xffy\xff"},
        {"subnegotiation up to IAC SE, IAC IAC inside", "x\xff\xfa\x18\0xterm\xff\xff\xff\xf0y"s,
         "xy"},
        {"unclosed subnegotiation ends at the next command",
         "\xff\xfa\x18\xff\xfd\x01"
         "a",
         "a"},
        {"environment variables cut short by another subnegotiation",
         "\xff\xfa\x27\0\xff\xfa\x18\x01\xff\xf0"
         "a"s,
         "a"},
        {"a lone IAC at the end is held back", "a\xff", "a"},
        {"CR NUL and CR LF pass for the key reader to join", "\r\0\r\n"s, "\r\0\r\n"s},
    };
    for (const TelnetRole role : kRoles) {
        for (const auto& r : rows) {
            SCOPED_TRACE(testing::Message() << role_name(role) << ": " << r.note);
            // Both reads go to the same link, which has to remember a command cut in two. A new
            // link for each cut keeps a row that ends inside a command, such as the lone IAC, from
            // swallowing the start of the next run.
            for (size_t cut = 0; cut <= r.wire.size(); cut++) {
                TelnetLink link;
                telnet_open(link, role);
                std::string data = telnet_receive(link, r.wire.substr(0, cut)).data;
                data += telnet_receive(link, r.wire.substr(cut)).data;
                EXPECT_EQ(data, r.data) << "cut at " << cut;
            }
        }
    }
}

TEST(Telnet, TakesTheWindowSize) {
    TelnetLink link;
    telnet_open(link, TelnetRole::kServer);
    TelnetInput in = telnet_receive(link, cmd(WILL, NAWS) + naws(132, 43));
    EXPECT_TRUE(in.resized);
    EXPECT_EQ(in.cols, 132);
    EXPECT_EQ(in.rows, 43);
    // Cut across reads, and a size of 0 (not known) is no size.
    in = telnet_receive(link, naws(70, 20).substr(0, 5));
    // The first five bytes are IAC SB NAWS 0 70: the width has arrived but not the height, so
    // nothing may be reported until the closing IAC SE comes with the second read.
    EXPECT_FALSE(in.resized);
    in = telnet_receive(link, naws(70, 20).substr(5));
    EXPECT_TRUE(in.resized);
    EXPECT_EQ(in.cols, 70);
    EXPECT_EQ(in.rows, 20);
    EXPECT_FALSE(telnet_receive(link, naws(0, 0)).resized);
}

// The client's terminal type is asked for once it will tell it, and its
// first name kept: printable ASCII, cut to kTerminalTypeMax.
TEST(Telnet, AsksTheTerminalType) {
    auto is = [](const std::string& name) {
        return std::string{IAC, SB, TTYPE, IS} + name + IAC + SE;
    };
    TelnetLink link;
    telnet_open(link, TelnetRole::kServer);
    EXPECT_EQ(telnet_receive(link, cmd(WILL, TTYPE)).reply,
              (std::string{IAC, SB, TTYPE, SEND, IAC, SE}));
    const TelnetInput in = telnet_receive(link, is("XTERM-256COLOR") + "k");
    EXPECT_EQ(in.terminal_type, "XTERM-256COLOR");
    EXPECT_EQ(in.data, "k");
    EXPECT_EQ(telnet_receive(link, is("x\x1b[2J\ty")).terminal_type, "x[2Jy");
    EXPECT_EQ(telnet_receive(link, is(std::string(100, 'a'))).terminal_type,
              std::string(kTerminalTypeMax, 'a'));
    EXPECT_EQ(telnet_receive(link, is("")).terminal_type, "");

    // A door's BBS asked already: nothing is asked, nothing taken.
    TelnetLink door;
    telnet_open(door, TelnetRole::kDoor);
    EXPECT_EQ(telnet_receive(door, cmd(WILL, TTYPE)).reply, "");
    EXPECT_EQ(telnet_receive(door, is("XTERM")).terminal_type, "");
}

TEST(Telnet, RefusesWhatItDoesNotSpeakAndDoublesDataIacs) {
    TelnetLink link;
    telnet_open(link, TelnetRole::kServer);
    for (const char option : {LINEMODE, COMPRESS2}) {
        SCOPED_TRACE(static_cast<int>(option));
        EXPECT_EQ(telnet_receive(link, cmd(DO, option)).reply, cmd(WONT, option));
        EXPECT_EQ(telnet_receive(link, cmd(WILL, option)).reply, cmd(DONT, option));
    }
    // We name no terminal type of our own.
    EXPECT_EQ(telnet_receive(link, cmd(DO, TTYPE)).reply, cmd(WONT, TTYPE));
    EXPECT_EQ(telnet_wrap(link,
                          "a\xff\xff"
                          "b"),
              "a\xff\xff\xff\xff"
              "b");
    TelnetLink plain;  // no telnet: bytes as they are
    EXPECT_EQ(telnet_wrap(plain, "\xff"), "\xff");
    EXPECT_EQ(telnet_receive(plain, "\xff\xfb").data, "\xff\xfb");
}

// A door's BBS negotiated with its caller: the door offers nothing,
// answers nothing, takes no window size and sends its bytes as they are.
TEST(Telnet, ADoorAnswersNothing) {
    TelnetLink link;
    EXPECT_EQ(telnet_open(link, TelnetRole::kDoor), "");
    const TelnetInput in = telnet_receive(
        link, cmd(DO, TTYPE) + cmd(WILL, COMPRESS2) + cmd(DO, ECHO) + naws(132, 43) + "k");
    EXPECT_EQ(in.reply, "");
    EXPECT_EQ(in.data, "k");
    // The size report is well formed, but the event handler takes sizes only in the server role.
    EXPECT_FALSE(in.resized);
    EXPECT_EQ(telnet_wrap(link, "a\xff"), "a\xff");
}

// A subnegotiation longer than the library keeps (16 KB) is dropped whole,
// never let out as keys, up to its IAC SE or the next command; whatever
// the reads' size.
TEST(Telnet, AnOverlongSubnegotiationIsDroppedWhole) {
    // 20000 bytes are more than the 16384 the library keeps, so its buffer fills before the
    // closing command arrives.
    const std::string body(20000, 's');
    const struct {
        const char* note;
        std::string wire;
        std::string data;
    } rows[] = {
        {"closed by IAC SE", "a" + std::string{IAC, SB, TTYPE} + body + IAC + SE + "b", "ab"},
        {"IAC IAC inside it",
         std::string{IAC, SB, TTYPE} + body + IAC + IAC + body + IAC + SE + "b", "b"},
        {"ended by another command", std::string{IAC, SB, TTYPE} + body + cmd(DO, ECHO) + "b", "b"},
    };
    for (const TelnetRole role : kRoles) {
        for (const auto& r : rows) {
            // Reads of 256 spread the body over some 79 calls, so the dropping has to outlast the
            // call it began in. A single read of everything has the overflow and the closing
            // command in the same call.
            for (const size_t piece : {size_t{256}, r.wire.size()}) {
                SCOPED_TRACE(testing::Message()
                             << role_name(role) << ": " << r.note << ", reads of " << piece);
                TelnetLink link;
                telnet_open(link, role);
                EXPECT_EQ(data_of(link, r.wire, piece), r.data);
            }
        }
    }
}

// Compression is never agreed, so a peer's IAC SB COMPRESS2 IAC SE starts
// none: what follows is read as it is, not inflated (4 KB of zlib would
// otherwise be 4 MB of keys and seconds of work).
TEST(Telnet, CompressedInputIsNeverInflated) {
    // 4 MB of a single letter packs very small, and would be easy to recognise in the output if it
    // were ever inflated.
    const std::string plain(4 << 20, 'Q');
    std::vector<Bytef> packed(compressBound(plain.size()));
    // Goes in as the room in `packed` and comes back as the length compress2 wrote, which is why
    // only that many bytes are copied below.
    uLongf packed_size = packed.size();
    ASSERT_EQ(compress2(packed.data(), &packed_size, reinterpret_cast<const Bytef*>(plain.data()),
                        plain.size(), Z_BEST_COMPRESSION),
              Z_OK);
    const std::string zlib(reinterpret_cast<const char*>(packed.data()), packed_size);
    const std::string start{IAC, SB, COMPRESS2, IAC, SE};
    const std::string unclosed{IAC, SB, COMPRESS2, IAC, '\xf1'};  // ended by a NOP
    const struct {
        const char* note;
        std::string wire;
        // Only two bytes of the stream are compared: a 255 further on is taken as an IAC, so the
        // rest need not come out unchanged.
        std::string begins;  ///< the data's start: the compressed bytes as they are
    } rows[] = {
        {"IAC SB COMPRESS2 IAC SE", "a" + start + zlib + "b", "a" + zlib.substr(0, 2)},
        {"twice", start + zlib + start + zlib + "b", zlib.substr(0, 2)},
        {"an unclosed IAC SB COMPRESS2", "a" + unclosed + zlib + "b", "a" + zlib.substr(0, 2)},
    };
    // 64 letters in a row stand for inflated output; the stream itself is not expected to hold
    // such a run.
    const std::string run(64, 'Q');
    for (const TelnetRole role : kRoles) {
        for (const auto& r : rows) {
            // With the whole wire in one read, the compressed bytes directly follow the IAC SE in
            // the same call, so telnet_receive has to split there itself. Reads of 1 deliver every
            // command a byte at a time.
            for (const size_t piece : {size_t{1}, size_t{256}, r.wire.size()}) {
                SCOPED_TRACE(testing::Message()
                             << role_name(role) << ": " << r.note << ", reads of " << piece);
                TelnetLink link;
                telnet_open(link, role);
                const auto began = std::chrono::steady_clock::now();
                const std::string data = data_of(link, r.wire, piece);
                const std::chrono::duration<double, std::milli> took =
                    std::chrono::steady_clock::now() - began;
                // Taking commands out can only shorten the input, so data longer than the wire
                // would mean that something was inflated.
                EXPECT_LE(data.size(), r.wire.size());
                EXPECT_EQ(data.find(run), std::string::npos);
                EXPECT_EQ(data.substr(0, r.begins.size()), r.begins);
                // The key typed after the stream still arrives, so the link is back to reading
                // plain data.
                EXPECT_EQ(data.back(), 'b');
                // The time is printed for the reader and not checked, so a slow machine cannot
                // fail the test.
                std::printf("%s, %s, %zu zlib bytes in reads of %zu: %.2f ms\n", role_name(role),
                            r.note, zlib.size(), piece, took.count());
            }
        }
    }
}

}  // namespace

// A client offers nothing and answers a board's opening as its table
// says: the board may echo and suppress go-ahead, we name our terminal and
// tell our size once asked, and refuse the rest, BINARY either way.
TEST(TelnetClient, AnswersWhatItIsAskedAndOffersNothing) {
    TelnetLink link;
    EXPECT_EQ(telnet_open_client(link, TelnetClientAnswers{}), "");
    const struct {
        const char* note;
        std::string wire;
        std::string reply;
    } rows[] = {
        {"the board echoes", cmd(WILL, ECHO), cmd(DO, ECHO)},
        {"the board suppresses go-ahead", cmd(WILL, SGA), cmd(DO, SGA)},
        {"we suppress go-ahead", cmd(DO, SGA), cmd(WILL, SGA)},
        {"we do not echo", cmd(DO, ECHO), cmd(WONT, ECHO)},
        {"the window size, told at once", cmd(DO, NAWS), cmd(WILL, NAWS) + naws(80, 25)},
        {"the terminal type", cmd(DO, TTYPE), cmd(WILL, TTYPE)},
        {"its name when asked", std::string{IAC, SB, TTYPE, SEND, IAC, SE},
         std::string{IAC, SB, TTYPE, IS} + "ANSI" + IAC + SE},
        {"no binary from us", cmd(DO, BINARY), cmd(WONT, BINARY)},
        {"no binary from the board", cmd(WILL, BINARY), cmd(DONT, BINARY)},
        {"no line mode", cmd(DO, LINEMODE), cmd(WONT, LINEMODE)},
        {"no compression", cmd(WILL, COMPRESS2), cmd(DONT, COMPRESS2)},
        {"an agreement repeated is not answered again", cmd(WILL, ECHO) + cmd(DO, NAWS), ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        const TelnetInput in = telnet_receive(link, r.wire + "x");
        EXPECT_EQ(in.reply, r.reply);
        EXPECT_EQ(in.data, "x");
    }
    EXPECT_EQ(telnet_wrap(link, "a\xff"), "a\xff\xff");
}

// The answers are the link's own: two links opened with different ones
// answer each with its own, and negotiation on one leaves the other's
// options where they were.
TEST(TelnetClient, EachLinkKeepsItsOwnAnswersAndOptions) {
    TelnetLink ours, theirs;
    telnet_open_client(ours, TelnetClientAnswers{"xterm-256color", 132, 50});
    telnet_open_client(theirs, TelnetClientAnswers{});
    const std::string ask = cmd(DO, NAWS) + std::string{IAC, SB, TTYPE, SEND, IAC, SE};
    EXPECT_EQ(telnet_receive(ours, cmd(DO, TTYPE) + ask).reply,
              cmd(WILL, TTYPE) + cmd(WILL, NAWS) + naws(132, 50) + IAC + SB + TTYPE + IS +
                  "xterm-256color" + IAC + SE);
    EXPECT_EQ(telnet_receive(theirs, cmd(DO, TTYPE) + ask).reply,
              cmd(WILL, TTYPE) + cmd(WILL, NAWS) + naws(80, 25) + IAC + SB + TTYPE + IS + "ANSI" +
                  IAC + SE);
    EXPECT_EQ(telnet_receive(ours, cmd(WILL, ECHO)).reply, cmd(DO, ECHO));
    EXPECT_EQ(telnet_receive(theirs, cmd(WILL, ECHO)).reply, cmd(DO, ECHO));

    // A name with controls or blanks goes out without them; sizes fit the
    // option's two bytes.
    TelnetLink odd;
    telnet_open_client(odd, TelnetClientAnswers{"vt\x1b[2J 100", 70000, 0});
    const std::string sized{IAC, SB, NAWS, IAC, IAC, IAC, IAC, 0, 1, IAC, SE};
    EXPECT_EQ(telnet_receive(odd, ask).reply,
              cmd(WILL, NAWS) + sized + IAC + SB + TTYPE + IS + "vt[2J100" + IAC + SE);
}
