// A nodelist's difference file applied to an old list, over any bytes
// (the old list, a NUL, the difference file): a fault names a line of the
// difference file and gives no list; a new list ends with Ctrl+Z and holds
// no more lines than the two files together. A difference file of the old
// list's first line and "C" its line count gives the old list back, with
// CR LF line ends.
#include <algorithm>
#include <string_view>

#include "support.h"
#include "tools/nodediff.h"

namespace {

size_t lines_in(std::string_view text) {
    if (!text.empty() && text.back() == '\x1a') text.remove_suffix(1);
    if (text.empty()) return 0;
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + (text.back() != '\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    const std::string_view old = input.substr(0, nul);
    const std::string_view diff = nul == std::string_view::npos ? "" : input.substr(nul + 1);
    const NodediffResult r = nodediff_apply(old, diff);
    if (!r.error.empty()) {
        FUZZ_CHECK(r.list.empty(), "a list given with a fault");
        FUZZ_CHECK(
            r.line >= 1 && static_cast<size_t>(r.line) <= std::max<size_t>(1, lines_in(diff)),
            "a fault on line " + std::to_string(r.line));
    } else {
        FUZZ_CHECK(!r.list.empty() && r.list.back() == '\x1a', "a list without its end");
        FUZZ_CHECK(lines_in(r.list) <= lines_in(old) + lines_in(diff), "lines made from nothing");
    }
    // The old list copied whole (one with LF line ends, for simplicity).
    const size_t old_lines = lines_in(old);
    if (old_lines == 0 || old.find('\r') != std::string_view::npos) return 0;
    std::string_view rest = old;
    if (!rest.empty() && rest.back() == '\x1a') rest.remove_suffix(1);
    const std::string_view first = rest.substr(0, rest.find('\n'));
    const std::string copy = std::string(first) + "\nC" + std::to_string(old_lines) + "\n";
    const NodediffResult same = nodediff_apply(old, copy);
    std::string expected;
    for (size_t i = 0; i < old_lines; i++) {
        const size_t nl = rest.find('\n');
        expected += std::string(rest.substr(0, nl)) + "\r\n";
        rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
    }
    FUZZ_CHECK(same.error.empty() && same.list == expected + '\x1a',
               "the old list copied whole is not itself: " + same.error);
    return 0;
}
