#include "directory/board_status.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "fixtures.h"

namespace {

// 2026-03-01T20:14:05Z and the days around it.
constexpr int64_t kT = 1772396045;
constexpr int64_t kHour = 60 * 60;
constexpr int64_t kDay = 24 * kHour;

BoardStatusOutcome outcome(const std::string& key, const std::string& result,
                           const std::string& banner = "", const std::string& software = "") {
    return BoardStatusOutcome{key, result, banner, software};
}

// The file as written, byte for byte: the header, lines sorted by address,
// "-" for a time never reached, the results oldest first, and a banner's
// tab, escape, backslash and CP437 byte escaped.
TEST(BoardStatus, FileOfExactBytes) {
    BoardStatus s;
    board_status_apply(
        s,
        {outcome("zeta.example.org:23", "answered", "Hi\tthere \x1b[1m\\ \xdb", "Mystic BBS"),
         outcome("alpha.example.org:2323", "refused")},
        kT);
    board_status_apply(s, {outcome("alpha.example.org:2323", "timeout")}, kT + kDay);
    const std::string text = board_status_format(s);
    EXPECT_EQ(text,
              "# dialboard board status 1\n"
              "alpha.example.org:2323\t2026-03-01T20:14:05Z\t-\t2026-03-02T20:14:05Z\t2\t0\t"
              "2026-03-01T20:14:05Z\trefused,timeout\t\t\n"
              "zeta.example.org:23\t2026-03-01T20:14:05Z\t2026-03-01T20:14:05Z\t"
              "2026-03-01T20:14:05Z\t1\t1\t-\tanswered\tMystic BBS\t"
              "Hi\\x09there \\x1b[1m\\\\ \\xdb\n");
    BoardStatus back;
    EXPECT_EQ(board_status_parse(text, back), "");
    EXPECT_EQ(board_status_format(back), text);
    EXPECT_EQ(back.entries.at("zeta.example.org:23").banner, "Hi\tthere \x1b[1m\\ \xdb");
    // An empty file is a status of no boards, as `touch` leaves it.
    EXPECT_EQ(board_status_parse("", back), "");
    EXPECT_TRUE(back.entries.empty());
}

TEST(BoardStatus, DamageIsNamedByLine) {
    const std::string head = "# dialboard board status 1\n";
    const std::string good = "a:23\t-\t-\t-\t0\t0\t-\t-\t\t\n";
    const struct {
        std::string text;
        std::string problem;
    } rows[] = {
        {"something else\n", "line 1: not a board status file of this version"},
        {head + good.substr(0, good.size() - 1), "its last line is cut short"},
        {head + good + "b:23\t-\t-\t-\t0\t0\t-\t-\t\n", "line 3: 9 fields where there are 10"},
        {head + "b:23\t2026-02-30T00:00:00Z\t-\t-\t0\t0\t-\t-\t\t\n", "line 2: a bad time"},
        {head + "b:23\t2026-03-01 20:14:05\t-\t-\t0\t0\t-\t-\t\t\n", "line 2: a bad time"},
        {head + "b:23\t-\t-\t-\t1\t2\t-\t-\t\t\n", "line 2: bad counts of tries and answers"},
        {head + "b:23\t-\t-\t-\tx\t0\t-\t-\t\t\n", "line 2: bad counts of tries and answers"},
        {head + "b:23\t-\t-\t-\t1\t0\t-\tanswered,gone\t\t\n", "line 2: an unknown result"},
        {head + "b:23\t-\t-\t-\t0\t0\t-\t-\t\tbad\\q\n", "line 2: a bad escape"},
        {head + "b:23\t-\t-\t-\t0\t0\t-\t-\t\t\\x4\n", "line 2: a bad escape"},
        {head + "\t-\t-\t-\t0\t0\t-\t-\t\t\n", "line 2: a bad address"},
        {head + good + good, "line 3: an address given twice"},
    };
    for (const auto& r : rows) {
        BoardStatus s;
        EXPECT_EQ(board_status_parse(r.text, s), r.problem) << r.text;
    }
    // More results than are kept.
    std::string many;
    for (int i = 0; i < 31; i++) many += std::string(i ? "," : "") + "silent";
    BoardStatus s;
    EXPECT_EQ(board_status_parse(head + "b:23\t-\t-\t-\t31\t0\t-\t" + many + "\t\t\n", s),
              "line 2: more results than are kept");
}

// Tries, answers and the results over runs; a skip is no try; the banner
// is the latest that came; only the last 30 results stay.
TEST(BoardStatus, RunsMergeIntoTheEntry) {
    BoardStatus s;
    const std::string k = "bbs.example.org:23";
    board_status_apply(s, {outcome(k, "answered", "Welcome", "Synchronet")}, kT);
    board_status_apply(s, {outcome(k, "silent")}, kT + kDay);
    board_status_apply(s, {outcome(k, "skipped")}, kT + 2 * kDay);
    const BoardStatusEntry& e = s.entries.at(k);
    EXPECT_EQ(e.first_seen, kT);
    EXPECT_EQ(e.last_answered, kT);
    EXPECT_EQ(e.last_try, kT + kDay);
    EXPECT_EQ(e.failing_since, kT + kDay);
    EXPECT_EQ(e.tries, 2);
    EXPECT_EQ(e.answers, 1);
    EXPECT_EQ(e.results, (std::vector<std::string>{"answered", "silent", "skipped"}));
    EXPECT_EQ(e.banner, "Welcome");
    EXPECT_EQ(e.software, "Synchronet");
    const BoardStatusColumns c = board_status_columns(&e);
    EXPECT_EQ(c.status, "skipped");
    EXPECT_EQ(c.last_answered, "2026-03-01T20:14:05Z");
    EXPECT_EQ(c.tries, 2);
    EXPECT_EQ(c.answers, 1);
    EXPECT_EQ(c.software, "Synchronet");
    EXPECT_EQ(board_status_columns(nullptr).status, "");
    EXPECT_EQ(board_status_columns(nullptr).last_answered, "");

    for (int i = 0; i < 40; i++)
        board_status_apply(s, {outcome(k, "refused")}, kT + (3 + i) * kDay);
    EXPECT_EQ(s.entries.at(k).results.size(), kBoardResultsKept);
    EXPECT_EQ(s.entries.at(k).tries, 42);
    EXPECT_EQ(s.entries.at(k).failing_since, kT + kDay);  // since the answer, not the skip
}

// Not answering: three failed tries in a row, over 48 hours or more. A bad
// night, or three failures in a day, or two over a week, is not enough; a
// mail program fails; an answer starts the count again.
TEST(BoardStatus, NotAnsweringTakesThreeFailuresOverTwoDays) {
    const struct {
        const char* note;
        std::vector<std::pair<const char*, int64_t>> runs;  // result, hours after kT
        bool not_answering;
        BoardMark mark;
    } rows[] = {
        {"never tried", {}, false, BoardMark::kNeverTried},
        {"only skipped", {{"skipped", 0}}, false, BoardMark::kNeverTried},
        {"answered", {{"answered", 0}}, false, BoardMark::kAnswered},
        {"three failures in a day",
         {{"timeout", 0}, {"timeout", 6}, {"timeout", 12}},
         false,
         BoardMark::kFailing},
        {"two failures over a week",
         {{"timeout", 0}, {"refused", 168}},
         false,
         BoardMark::kFailing},
        {"three failures over 48 hours",
         {{"timeout", 0}, {"refused", 24}, {"silent", 48}},
         true,
         BoardMark::kNotAnswering},
        {"mail counts as a failure",
         {{"mail", 0}, {"mail", 24}, {"mail", 48}},
         true,
         BoardMark::kNotAnswering},
        {"a skip between changes nothing",
         {{"timeout", 0}, {"skipped", 12}, {"refused", 24}, {"silent", 48}},
         true,
         BoardMark::kNotAnswering},
        {"an answer starts again",
         {{"timeout", 0}, {"refused", 24}, {"answered", 36}, {"silent", 48}, {"silent", 96}},
         false,
         BoardMark::kFailing},
        {"and then three more over 48 hours",
         {{"answered", 0}, {"silent", 12}, {"silent", 36}, {"silent", 60}},
         true,
         BoardMark::kNotAnswering},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        BoardStatus s;
        for (const auto& [result, hours] : r.runs)
            board_status_apply(s, {outcome("b:23", result)}, kT + hours * kHour);
        const BoardStatusEntry* e = s.entries.count("b:23") ? &s.entries.at("b:23") : nullptr;
        EXPECT_EQ(e && board_status_not_answering(*e), r.not_answering);
        EXPECT_EQ(board_status_mark(e), r.mark);
    }
}

// --prune-silent: only a board that is not answering and has not answered
// for the days given (never having answered: since its first failure).
TEST(BoardStatus, PrunableOnlyWhenNotAnsweringForTheDays) {
    BoardStatus s;
    for (int64_t d : {0, 1, 2})
        board_status_apply(s, {outcome("never:23", "timeout")}, kT + d * kDay);
    board_status_apply(s, {outcome("once:23", "answered")}, kT);
    for (int64_t d : {20, 21, 22})
        board_status_apply(s, {outcome("once:23", "refused")}, kT + d * kDay);
    for (int64_t d : {0, 1}) board_status_apply(s, {outcome("short:23", "timeout")}, kT + d * kDay);
    const int64_t now = kT + 31 * kDay;
    EXPECT_TRUE(board_status_prunable(s.entries.at("never:23"), now, 30));
    EXPECT_FALSE(board_status_prunable(s.entries.at("never:23"), now, 32));
    EXPECT_TRUE(board_status_prunable(s.entries.at("once:23"), now, 31));  // answered 31 days ago
    EXPECT_FALSE(board_status_prunable(s.entries.at("once:23"), now, 32));
    EXPECT_FALSE(board_status_prunable(s.entries.at("short:23"), now, 1));  // not yet given up
    board_status_apply(s, {outcome("skips:23", "skipped")}, kT);
    EXPECT_FALSE(board_status_prunable(s.entries.at("skips:23"), now, 0));  // never tried
}

// An address no board has any more goes at the next probe, but not one
// another probe tried since this one started.
TEST(BoardStatus, GoneAddressesAreDropped) {
    BoardStatus s;
    board_status_apply(s, {outcome("kept:23", "answered"), outcome("gone:23", "answered")}, kT);
    board_status_apply(s, {outcome("other:23", "answered")}, kT + 100);
    EXPECT_EQ(board_status_drop_gone(s, {"kept:23"}, kT + 50), 1);
    EXPECT_EQ(s.entries.count("kept:23"), 1u);
    EXPECT_EQ(s.entries.count("gone:23"), 0u);
    EXPECT_EQ(s.entries.count("other:23"), 1u);
}

TEST(BoardStatus, AddressesAndTheirKeys) {
    const struct {
        std::map<std::string, std::string> contact;
        std::string key;
        long port;
    } rows[] = {
        {{{"address", " BBS.Example.ORG "}, {"port", "2323"}, {"type", "Telnet"}},
         "bbs.example.org:2323",
         2323},
        {{{"address", "bbs.example.org"}}, "bbs.example.org:23", 23},
        {{{"address", "bbs.example.org"}, {"type", "SSH"}}, "bbs.example.org:22", 22},
        {{{"address", "bbs.example.org"}, {"type", "RLogin"}}, "bbs.example.org:513", 513},
        {{{"address", "bbs.example.org"}, {"type", "Raw"}}, "bbs.example.org:0", 0},
        {{{"address", "2001:DB8::7"}, {"port", "023"}}, "[2001:db8::7]:23", 23},
        {{{"address", "[::1]"}, {"port", "23"}}, "[::1]:23", 23},
        {{{"address", "bbs.example.org"}, {"port", "telnet"}}, "bbs.example.org:telnet", -1},
        {{{"port", "23"}}, "", 0},
    };
    for (const auto& r : rows) {
        const BoardAddress a = board_status_address(r.contact);
        EXPECT_EQ(a.key, r.key);
        EXPECT_EQ(a.port, r.port) << r.key;
    }
    BoardStatus s;
    board_status_apply(s, {outcome("bbs.example.org:23", "answered")}, kT);
    EXPECT_NE(board_status_find(s, {{"address", "BBS.example.org"}}), nullptr);
    EXPECT_EQ(board_status_find(s, {{"address", "bbs.example.org"}, {"port", "24"}}), nullptr);
}

// A FIFO at the name is never opened (nor waited on); a damaged file says
// where; a missing one is no status yet.
TEST(BoardStatus, LoadingTellsWhatIsThere) {
    ScratchDir dir;
    BoardStatus s;
    std::string problem;
    EXPECT_EQ(board_status_load(kBoardStatusName, s, problem), BoardStatusRead::kMissing);
    ASSERT_EQ(mkfifo(kBoardStatusName, 0600), 0);
    EXPECT_EQ(board_status_load(kBoardStatusName, s, problem), BoardStatusRead::kNotAFile);
    EXPECT_EQ(problem, "not a regular file");
    unlink(kBoardStatusName);
    dir.write(kBoardStatusName, "# dialboard board status 1\na:23\t-\n");
    EXPECT_EQ(board_status_load(kBoardStatusName, s, problem), BoardStatusRead::kDamaged);
    EXPECT_EQ(problem, "line 2: 2 fields where there are 10");
    dir.write(kBoardStatusName, "# dialboard board status 1\na:23\t-\t-\t-\t0\t0\t-\t-\t\t\n");
    EXPECT_EQ(board_status_load(kBoardStatusName, s, problem), BoardStatusRead::kOk);
    EXPECT_EQ(s.entries.size(), 1u);
}

}  // namespace
