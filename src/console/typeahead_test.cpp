#include "console/typeahead.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The keys the bytes waiting decode to, as the console takes them.
std::vector<int> keys_of(Typeahead& t, bool final) {
    KeyDecoder decoder;
    std::vector<int> keys;
    for (;;) {
        const KeyResult k = typeahead_next(t, decoder, final);
        if (k.status == KeyStatus::kNeedMore) break;
        if (k.status == KeyStatus::kKey) keys.push_back(k.code ? k.code : 1000 + k.scan);
    }
    return keys;
}

// A flood keeps the first kTypeaheadMax bytes; the rest is dropped as it
// comes, and room made by the keys taken is used again.
TEST(Typeahead, AFloodIsBoundedAndKeysAreTakenFromTheFront) {
    Typeahead t;
    const std::string chunk(1000, 'x');
    for (int i = 0; i < 30; i++) typeahead_add(t, chunk);
    EXPECT_EQ(t.bytes.size(), kTypeaheadMax);
    EXPECT_EQ(t.dropped, 30 * chunk.size() - kTypeaheadMax);
    const size_t dropped = t.dropped;
    KeyDecoder decoder;
    for (int i = 0; i < 100; i++) EXPECT_EQ(typeahead_next(t, decoder, false).code, 'x');
    EXPECT_EQ(t.bytes.size(), kTypeaheadMax) << "taking a key moves no byte";
    typeahead_add(t, std::string(97, 'y') + "abc");  // the room the keys taken left
    typeahead_add(t, "z");
    EXPECT_EQ(t.bytes.size(), kTypeaheadMax);
    EXPECT_EQ(t.at, 0u);
    EXPECT_EQ(t.dropped, dropped + 1);
    const std::vector<int> rest = keys_of(t, false);
    ASSERT_EQ(rest.size(), kTypeaheadMax);
    EXPECT_EQ(std::vector<int>(rest.end() - 3, rest.end()), (std::vector<int>{'a', 'b', 'c'}));
    EXPECT_TRUE(typeahead_empty(t));
}

// An unfinished sequence is held for more until the line has been quiet
// for the Esc wait after it; then it is keys, whatever comes later.
TEST(Typeahead, AnUnfinishedSequenceIsSealedOnceTheLineWasQuietLongEnough) {
    const struct {
        const char* note;
        std::vector<int> quiet;  // waits seen with nothing coming, before "A" comes
        std::vector<int> keys;
    } rows[] = {
        {"read at once: one key", {}, {1000 + kScanUp}},
        {"quiet, but less than the wait", {100, 150}, {1000 + kScanUp}},
        {"quiet for the wait in pieces", {100, 150, 60}, {27, '[', 'A'}},
        {"quiet for the wait at once", {300}, {27, '[', 'A'}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        Typeahead t;
        typeahead_add(t, "\x1b[");
        KeyDecoder decoder;
        EXPECT_EQ(typeahead_next(t, decoder, false).status, KeyStatus::kNeedMore);
        for (int ms : r.quiet) typeahead_quiet(t, ms, 300);
        typeahead_add(t, "A");
        EXPECT_EQ(keys_of(t, false), r.keys);
    }
    // The quiet time counts from the last byte that came.
    Typeahead t;
    typeahead_add(t, "\x1b");
    typeahead_quiet(t, 200, 300);
    typeahead_add(t, "[");
    typeahead_quiet(t, 200, 300);
    typeahead_add(t, "B");
    EXPECT_EQ(keys_of(t, false), std::vector<int>{1000 + kScanDown});
}

}  // namespace
