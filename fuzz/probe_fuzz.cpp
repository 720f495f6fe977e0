// The scan of a caller's answers to the probe over any bytes: the first
// byte is how many cursor reports are wanted (0-3) and where the input is
// cut, the rest is the input. The same keys and reports come out whole, a
// byte at a time and cut anywhere; no byte is lost or made up (without a
// report the keys are the input itself); never more reports than wanted,
// each inside the numbers a report may hold; and what the console decides
// from them is a size it can draw or none.
#include <string>
#include <vector>

#include "console/probe.h"
#include "support.h"

namespace {

struct Scanned {
    std::string keys;
    std::vector<CursorPos> replies;
};

// Scans `input` in pieces ending at `cuts` (ascending, the last one
// input.size()), as the console does: a held tail goes in front of the
// next piece, and the last scan is final.
Scanned scan_pieces(const std::string& input, int wanted, const std::vector<size_t>& cuts) {
    Scanned got;
    std::string pending;
    size_t from = 0;
    for (size_t i = 0; i < cuts.size(); i++) {
        pending += input.substr(from, cuts[i] - from);
        from = cuts[i];
        const bool final = i + 1 == cuts.size();
        CprScan s = cpr_scan(pending, wanted - static_cast<int>(got.replies.size()), final);
        FUZZ_CHECK(final ? s.rest.empty() : s.rest.size() <= 14, "a held tail that grows");
        got.keys += s.keys;
        got.replies.insert(got.replies.end(), s.replies.begin(), s.replies.end());
        pending = std::move(s.rest);
    }
    return got;
}

bool same(const Scanned& a, const Scanned& b) {
    return a.keys == b.keys && a.replies == b.replies;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int wanted = data[0] & 3;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

    const Scanned whole = scan_pieces(input, wanted, {input.size()});
    FUZZ_CHECK(static_cast<int>(whole.replies.size()) <= wanted, "more reports than wanted");
    FUZZ_CHECK(!whole.replies.empty() || whole.keys == input, "keys lost or made up");
    FUZZ_CHECK(
        whole.replies.empty() || whole.keys.size() + 6 * whole.replies.size() <= input.size(),
        "a report's bytes kept as keys too");
    for (const CursorPos& p : whole.replies)
        FUZZ_CHECK(p.row >= 0 && p.row <= 99999 && p.col >= 0 && p.col <= 99999,
                   "a report out of range");

    std::vector<size_t> bytes;
    for (size_t i = 1; i <= input.size(); i++) bytes.push_back(i);
    if (!bytes.empty())
        FUZZ_CHECK(same(scan_pieces(input, wanted, bytes), whole), "a byte at a time differs");
    const size_t cut = (data[0] >> 2) * 7 % (input.size() + 1);
    FUZZ_CHECK(same(scan_pieces(input, wanted, {cut, input.size()}), whole),
               "cut at " + std::to_string(cut) + " differs");

    for (const bool asked_size : {false, true}) {
        const ProbeFinding f = probe_decide(whole.replies, asked_size);
        FUZZ_CHECK(f.answered == !whole.replies.empty(), "answered without a report");
        FUZZ_CHECK((f.cols == 0 && f.rows == 0) ||
                       (f.cols > 0 && f.rows > 0 && f.cols < 999 && f.rows < 999),
                   "a size no window has");
        FUZZ_CHECK(!f.utf8 || whole.replies.size() >= 2, "UTF-8 without two reports");
        const std::string erase = probe_erase(f, whole.replies);
        for (const char c : erase)
            FUZZ_CHECK(c == '\x1b' || c == '\r' || (c >= ' ' && c < 0x7f),
                       "the erase sends a control");
    }
    return 0;
}
