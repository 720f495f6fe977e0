// The key decoder over any bytes: the first byte picks the decoder's mode
// (bit 0 CP437 input, bit 1 telnet: the telnet module in front of it, as
// for a door), the rest is input. The keys come out the same whole, a byte at a time and cut
// anywhere; each call consumes at least one byte unless it asks for more,
// only asks while more may come and it holds less than kKeySeqMax bytes,
// and never reads past its buffer.
#include <memory>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/telnet.h"
#include "support.h"

namespace {

constexpr int kRefused = 1000;  // a character refused, as it shows in the key list

// Decodes `input` given in pieces ending at `cuts` (ascending, the last one
// input.size()), keeping undecoded bytes for the next piece as the console
// does, more coming after every piece but the last.
std::vector<int> decode_pieces(KeyDecoder d, bool telnet, const std::string& input,
                               const std::vector<size_t>& cuts) {
    std::vector<int> keys;
    std::string pending;
    TelnetLink link;
    if (telnet) telnet_open(link, TelnetRole::kDoor);
    size_t from = 0;
    for (size_t i = 0; i < cuts.size(); i++) {
        std::string piece = input.substr(from, cuts[i] - from);
        from = cuts[i];
        const size_t n = piece.size();
        piece = telnet_receive(link, piece).data;
        FUZZ_CHECK(piece.size() <= n, "the telnet module made bytes");
        pending += piece;
        const bool more = i + 1 < cuts.size();
        while (!pending.empty()) {
            // An exactly sized copy, so that AddressSanitizer sees a read past it.
            const size_t len = pending.size();
            std::unique_ptr<uint8_t[]> buf(new uint8_t[len]);
            pending.copy(reinterpret_cast<char*>(buf.get()), len);
            const KeyResult r = key_decode(d, buf.get(), len, more);
            FUZZ_CHECK(r.used <= len, "used more bytes than it was given");
            if (r.status == KeyStatus::kNeedMore) {
                FUZZ_CHECK(more, "asked for more when no more can come");
                FUZZ_CHECK(r.used == 0, "asked for more and consumed bytes");
                FUZZ_CHECK(len < kKeySeqMax, "asked for more holding " + std::to_string(len));
                break;
            }
            FUZZ_CHECK(r.used >= 1, "a key or skip that consumed nothing");
            if (r.refused) keys.push_back(kRefused);
            if (r.status == KeyStatus::kKey) {
                keys.push_back(r.code);
                if (r.code == 0) keys.push_back(r.scan);
            }
            pending.erase(0, r.used);
        }
    }
    FUZZ_CHECK(pending.empty(), "bytes left undecoded at the end");
    return keys;
}

std::string describe(const std::vector<int>& keys) {
    std::string s;
    for (int k : keys) s += std::to_string(k) + " ";
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    KeyDecoder d;
    d.cp437_input = (data[0] & 1) != 0;
    const bool telnet = (data[0] & 2) != 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

    const std::vector<int> whole = decode_pieces(d, telnet, input, {input.size()});

    std::vector<size_t> bytes;
    for (size_t i = 1; i <= input.size(); i++) bytes.push_back(i);
    if (bytes.empty()) bytes.push_back(0);
    const std::vector<int> one_by_one = decode_pieces(d, telnet, input, bytes);
    FUZZ_CHECK(one_by_one == whole,
               "a byte at a time: " + describe(one_by_one) + "whole: " + describe(whole));

    // Two cuts where the bytes say, so that the fuzzer steers them.
    size_t a = (data[0] >> 2) % (input.size() + 1);
    size_t b = data[size - 1] % (input.size() + 1);
    if (a > b) std::swap(a, b);
    const std::vector<int> cut = decode_pieces(d, telnet, input, {a, b, input.size()});
    FUZZ_CHECK(cut == whole, "cut at " + std::to_string(a) + " and " + std::to_string(b) + ": " +
                                 describe(cut) + "whole: " + describe(whole));
    return 0;
}
