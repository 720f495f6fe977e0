// The telnet module over any input. The first byte picks the role (bit 0:
// door, else server) and the form (bit 1: the rest is built into a telnet
// stream from tokens, else it is the wire as it is).
//
// What must hold:
// - no crash, and the peer never counts as broken (only a decompression
//   gone wrong would say so, and none is ever started);
// - no key byte that was inside a command or a subnegotiation: in a built
//   stream the caller's data is drawn from 'a'-'p' and IAC IAC, and every
//   byte inside a command from outside them, so only those may come out;
// - memory stays bounded: what comes out is never more than went in
//   (nothing inflated), and the library's buffer stops at 16 KB;
// - the same data and last window size whole, a byte at a time and cut anywhere.
#include <string>
#include <utility>
#include <vector>

#include "console/telnet.h"
#include "support.h"

namespace {

constexpr char kIac = '\xff', kSb = '\xfa', kSe = '\xf0', kWill = '\xfb';
constexpr char kCompress2 = 86;
constexpr size_t kLibraryBuffer = 16384;

bool is_data_byte(unsigned char c) {
    return (c >= 'a' && c <= 'p') || c == 0xFF;
}

// A byte for inside a command: never one the data is drawn from.
char interior(unsigned char c) {
    return static_cast<char>(is_data_byte(c) ? c ^ 0x80 : c);
}

// Reads the fuzzer's bytes one at a time, 0 once they run out.
struct Reader {
    const uint8_t* at;
    const uint8_t* end;
    bool done() const { return at == end; }
    unsigned char next() { return at == end ? 0 : *at++; }
};

// Builds a telnet stream from tokens: data, negotiation, other commands,
// subnegotiations closed, unclosed, past the library's buffer, and the
// compression marker.
std::string build_stream(Reader r) {
    std::string wire;
    while (!r.done()) {
        const unsigned char kind = r.next();
        switch (kind % 7) {
            case 0: {  // the caller's keys
                for (int n = r.next() % 16; n > 0; n--) {
                    const int v = r.next() % 17;
                    wire += v == 16 ? std::string{kIac, kIac} : std::string(1, char('a' + v));
                }
                break;
            }
            case 1:  // WILL, WONT, DO or DONT
                wire += {kIac, static_cast<char>(kWill + r.next() % 4), interior(r.next())};
                break;
            case 2: {  // another command: NOP, GA, a stray SE ...
                const char c = interior(r.next());
                wire += {kIac, static_cast<unsigned char>(c) >= 0xFA ? '\xf1' : c};
                break;
            }
            case 3:  // a subnegotiation, closed or not
            case 4: {
                wire += {kIac, kSb, interior(r.next())};
                for (int n = r.next(); n > 0; n--) wire += interior(r.next());
                if (kind % 7 == 3) wire += {kIac, kSe};
                break;
            }
            case 5: {  // one past the library's buffer, closed or not
                wire += {kIac, kSb, interior(r.next())};
                wire += std::string(kLibraryBuffer + r.next() * 16, interior(r.next()));
                if (kind & 0x80) wire += {kIac, kSe};
                break;
            }
            case 6:  // the compression marker, closed or cut short by a NOP
                wire += {kIac, kSb, kCompress2, kIac, (kind & 0x80) ? kSe : '\xf1'};
                break;
        }
    }
    return wire;
}

struct Received {
    std::string data;
    std::pair<int, int> size{0, 0};  ///< the last window size given; a read gives its last
};

// Feeds `wire` in pieces ending at `cuts` (ascending, the last wire.size()).
Received receive(TelnetRole role, const std::string& wire, const std::vector<size_t>& cuts) {
    TelnetLink link;
    telnet_open(link, role);
    Received got;
    size_t from = 0;
    for (const size_t to : cuts) {
        const TelnetInput in = telnet_receive(link, std::string_view(wire).substr(from, to - from));
        from = to;
        FUZZ_CHECK(!in.broken, "the peer counted as broken");
        FUZZ_CHECK(role == TelnetRole::kServer || in.reply.empty(), "a door answered");
        got.data += in.data;
        if (in.resized) got.size = {in.cols, in.rows};
    }
    return got;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const TelnetRole role = (data[0] & 1) ? TelnetRole::kDoor : TelnetRole::kServer;
    const bool built = (data[0] & 2) != 0;
    const std::string wire = built ? build_stream(Reader{data + 1, data + size})
                                   : std::string(reinterpret_cast<const char*>(data) + 1, size - 1);

    const Received whole = receive(role, wire, {wire.size()});
    FUZZ_CHECK(whole.data.size() <= wire.size(), "more data out than wire in");
    if (built) {
        for (const char c : whole.data)
            FUZZ_CHECK(is_data_byte(static_cast<unsigned char>(c)),
                       "a byte from inside a command came out: " + std::to_string(c & 0xFF));
    }

    // A byte at a time only for short input: the long subnegotiations
    // would make it slow, and the cuts below reach them too.
    if (wire.size() <= 4096) {
        std::vector<size_t> bytes;
        for (size_t i = 1; i <= wire.size(); i++) bytes.push_back(i);
        const Received one_by_one = receive(role, wire, bytes);
        FUZZ_CHECK(one_by_one.data == whole.data, "a byte at a time gives other data");
        FUZZ_CHECK(one_by_one.size == whole.size, "a byte at a time gives another window size");
    }
    size_t a = data[0] >> 2, b = data[size - 1];
    a = a * 97 % (wire.size() + 1);
    b = b * 131 % (wire.size() + 1);
    if (a > b) std::swap(a, b);
    const Received cut = receive(role, wire, {a, b, wire.size()});
    FUZZ_CHECK(cut.data == whole.data,
               "cut at " + std::to_string(a) + " and " + std::to_string(b) + " gives other data");
    FUZZ_CHECK(cut.size == whole.size, "cut gives another window size");
    return 0;
}
