#include "console/telnet.h"

#include <gtest/gtest.h>

namespace {

constexpr char IAC = '\xff', WILL = '\xfb', WONT = '\xfc', DO = '\xfd', DONT = '\xfe', SB = '\xfa',
               SE = '\xf0';
constexpr char BINARY = 0, ECHO = 1, SGA = 3, NAWS = 31;

std::string cmd(char verb, char option) {
    return {IAC, verb, option};
}

std::string naws(int cols, int rows) {
    return std::string{IAC,
                       SB,
                       NAWS,
                       static_cast<char>(cols >> 8),
                       static_cast<char>(cols & 0xFF),
                       static_cast<char>(rows >> 8),
                       static_cast<char>(rows & 0xFF),
                       IAC,
                       SE};
}

TEST(Telnet, OffersWhatTakesAClientOutOfLineMode) {
    TelnetLink link;
    const std::string offers = telnet_open(link);
    for (const std::string& c :
         {cmd(WILL, ECHO), cmd(WILL, SGA), cmd(WILL, BINARY), cmd(DO, BINARY), cmd(DO, NAWS)})
        EXPECT_NE(offers.find(c), std::string::npos);
    // The client's agreement is taken without a second round of answers.
    const TelnetInput in =
        telnet_receive(link, cmd(DO, ECHO) + cmd(DO, SGA) + cmd(DO, BINARY) + cmd(WILL, BINARY));
    EXPECT_EQ(in.reply, "");
    EXPECT_EQ(in.data, "");
}

TEST(Telnet, KeysComeOutWithCommandsTakenAway) {
    struct Row {
        const char* note;
        std::vector<std::string> reads;  ///< as the wire delivered them
        std::string data;
    } rows[] = {
        {"plain keys", {"ab\x1b[B"}, "ab\x1b[B"},
        {"a command between keys", {"a" + cmd(WILL, NAWS) + "b"}, "ab"},
        {"a command cut between reads",
         {"a\xff",
          "\xfb\x1f"
          "b"},
         "ab"},
        {"IAC IAC is one data byte 255", {std::string{'x', IAC, IAC, 'y'}}, "x\xffy"},
        {"CR NUL and CR LF pass for the key reader to join",
         {std::string("\r\0\r\n", 4)},
         std::string("\r\0\r\n", 4)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        TelnetLink link;
        telnet_open(link);
        std::string data;
        for (const std::string& piece : r.reads) data += telnet_receive(link, piece).data;
        EXPECT_EQ(data, r.data);
    }
}

TEST(Telnet, TakesTheWindowSize) {
    TelnetLink link;
    telnet_open(link);
    TelnetInput in = telnet_receive(link, cmd(WILL, NAWS) + naws(132, 43));
    EXPECT_TRUE(in.resized);
    EXPECT_EQ(in.cols, 132);
    EXPECT_EQ(in.rows, 43);
    // Cut across reads, and a size of 0 (not known) is no size.
    in = telnet_receive(link, naws(70, 20).substr(0, 5));
    EXPECT_FALSE(in.resized);
    in = telnet_receive(link, naws(70, 20).substr(5));
    EXPECT_TRUE(in.resized);
    EXPECT_EQ(in.cols, 70);
    EXPECT_EQ(in.rows, 20);
    EXPECT_FALSE(telnet_receive(link, naws(0, 0)).resized);
}

TEST(Telnet, RefusesWhatItDoesNotSpeakAndDoublesDataIacs) {
    TelnetLink link;
    telnet_open(link);
    EXPECT_EQ(telnet_receive(link, cmd(DO, 24)).reply, cmd(WONT, 24));  // terminal type
    EXPECT_EQ(telnet_receive(link, cmd(WILL, 24)).reply, cmd(DONT, 24));
    EXPECT_EQ(telnet_wrap(link,
                          "a\xff\xff"
                          "b"),
              "a\xff\xff\xff\xff"
              "b");
    TelnetLink plain;  // no telnet: bytes as they are
    EXPECT_EQ(telnet_wrap(plain, "\xff"), "\xff");
    EXPECT_EQ(telnet_receive(plain, "\xff\xfb").data, "\xff\xfb");
}

}  // namespace
