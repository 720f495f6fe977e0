/*
 * Tests the applying of a difference file, once on list files from the source tree and otherwise
 * on a three-line list held in memory. The fault cases run from a table that gives the exact
 * message and line for each, and a last run shows that line ends and blank lines do not matter.
 */
#include "tools/nodediff.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

std::string fixture(const std::string& name) {
    // Binary mode keeps CR LF and the closing Ctrl+Z as they are in the file; the comparison is
    // byte for byte.
    std::ifstream in(std::string(DIALBOARD_SOURCE_DIR) + "/testdata/lists/" + name,
                     std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A week's difference file turns last week's list into this week's, byte
// for byte (the CRC then checks out).
TEST(Nodediff, LastWeeksListAndTheDifferenceGiveThisWeeksList) {
    const NodediffResult r = nodediff_apply(fixture("NODELIST.038"), fixture("NODEDIFF.045"));
    // Stops here on a failure, so the log shows the error and not two differing lists.
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.list, fixture("NODELIST.045"));
}

TEST(Nodediff, FaultsNameTheirLineAndGiveNoList) {
    // Three lines to the code: the closing Ctrl+Z is dropped and makes no fourth.
    const std::string old = ";A old : 1\r\nline two\r\nline three\r\n\x1a";
    struct Case {
        const char* note;
        std::string diff;
        int line;
        std::string error;
    } cases[] = {
        {"another week's list", ";A other : 2\r\nC3\r\n", 1,
         "the first line is not the old list's: this difference file applies to another week's "
         "list"},
        {"an empty file", "", 1,
         "the first line is not the old list's: this difference file applies to another week's "
         "list"},
        {"no command", ";A old : 1\r\nC1\r\nX2\r\n", 3,
         "'X2' is no command of a difference file (An, Cn or Dn)"},
        {"a count that is no number", ";A old : 1\nC1\nD1x\n", 3,
         "'D1x' is no command of a difference file (An, Cn or Dn)"},
        {"a copy past the end", ";A old : 1\r\nD1\r\nC99\r\n", 3,
         "C99 runs past the end of the old list: it has 3 lines, 1 of them used already"},
        {"a delete past the end", ";A old : 1\r\nC3\r\nD1\r\n", 3,
         "D1 runs past the end of the old list: it has 3 lines, 3 of them used already"},
        {"an addition past the end of the file", ";A old : 1\r\nC3\r\nA2\r\nonly one\r\n\x1a", 3,
         "A2 adds 2 lines, but the file ends after 1 line"},
        {"a huge count", ";A old : 1\r\nA999999999\r\n", 2,
         "A999999999 adds 999999999 lines, but the file ends after 0 lines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const NodediffResult r = nodediff_apply(old, c.diff);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.line, c.line);
        EXPECT_EQ(r.list, "");
    }
    // Line ends of either kind; blank lines between commands are nothing.
    const NodediffResult r = nodediff_apply(old, ";A old : 1\nD1\n\nA1\n;A new : 3\nC2\n");
    // D1 skips the old heading, A1 brings the new one and C2 copies the two lines left; the result
    // has CR LF although the commands came with LF alone.
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.list, ";A new : 3\r\nline two\r\nline three\r\n\x1a");
}

}  // namespace
