/*
 * Checks that telnet_filter gives the same output wherever a read boundary falls. Each input is
 * cut at every position, both halves go through one filter, and the joined result must match.
 */
#include "console/telnet_filter.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

// Filters `in` in two pieces cut at `cut`, as two reads would bring it.
std::string filter_split(const std::string& in, size_t cut) {
    // One filter serves both pieces, because its state carries a command cut in the middle into
    // the second call.
    TelnetFilter f;
    std::string out;
    for (std::string piece : {in.substr(0, cut), in.substr(cut)}) {
        auto* p = reinterpret_cast<uint8_t*>(piece.data());
        piece.resize(telnet_filter(f, p, piece.size()));
        out += piece;
    }
    return out;
}

TEST(TelnetFilter, CommandsGoWhereverReadsCutThem) {
    // Some literals are split after a hex escape, since \x01 followed directly by the letter b
    // would be read as one longer escape.
    const struct {
        const char* note;
        std::string in;
        std::string want;
    } cases[] = {
        {"NOP inside an arrow's sequence", "\033\xff\xf1[B", "\033[B"},
        {"option negotiation",
         "a\xff\xfd\x01"
         "b\xff\xfb\x03",
         "ab"},
        {"IAC IAC is the data byte 255",
         "\xff\xff"
         "a\xff\xff",
         "\xff"
         "a\xff"},
        {"subnegotiation up to IAC SE, IAC IAC inside", "x\xff\xfa\x18\0xterm\xff\xff\xff\xf0y"s,
         "xy"},
        {"unclosed subnegotiation ends at the next command",
         "\xff\xfa\x18\xff\xfd\x01"
         "a",
         "a"},
        {"a lone IAC at the end is held back", "a\xff", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        // Cuts at 0 and at the full size leave one piece empty.
        for (size_t cut = 0; cut <= c.in.size(); cut++)
            EXPECT_EQ(filter_split(c.in, cut), c.want) << "cut at " << cut;
    }
}

}  // namespace
