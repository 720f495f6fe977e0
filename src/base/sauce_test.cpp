#include "base/sauce.h"

#include <gtest/gtest.h>

namespace {

TEST(Sauce, ATrailerReadsBackAndSitsWhereArtToolsLookForIt) {
    Sauce s;
    s.title = "A title longer than the thirty-five places it has";
    s.author = "Ink";
    s.group = "Dialboard";
    s.date = "20261217";
    s.file_size = 5;
    s.lines = 1;
    // The last line is 70 characters, past the 64 a comment line holds, so the cut shows when it
    // is read back.
    s.comments = {"Address=bbs.example.org", "Port=23", std::string(70, 'x')};
    const std::string file = "hello" + sauce_trailer(s);

    // Ctrl+Z ends the picture, then COMNT and three 64-byte lines, then
    // the 128-byte record.
    ASSERT_EQ(file.size(), 5 + 1 + 5 + 3 * 64 + 128u);
    EXPECT_EQ(file[5], '\x1a');
    EXPECT_EQ(file.substr(6, 5), "COMNT");
    EXPECT_EQ(file.substr(file.size() - 128, 7), "SAUCE00");
    EXPECT_EQ(static_cast<unsigned char>(file[file.size() - 128 + 104]), 3);  // comment count
    // Low byte first; the length 4 is given because the literal contains NULs.
    EXPECT_EQ(file.substr(file.size() - 128 + 90, 4), std::string("\x05\0\0\0", 4));

    Sauce back;
    ASSERT_TRUE(sauce_read(file, back));
    EXPECT_EQ(back.title, s.title.substr(0, 35));
    EXPECT_EQ(back.author, "Ink");
    EXPECT_EQ(back.group, "Dialboard");
    EXPECT_EQ(back.date, "20261217");
    EXPECT_EQ(back.file_size, 5u);
    EXPECT_EQ(back.comments, (std::vector<std::string>{"Address=bbs.example.org", "Port=23",
                                                       std::string(64, 'x')}));
    EXPECT_EQ(sauce_comment_value(back, "address"), "bbs.example.org");
    // A mere prefix of a key must not match.
    EXPECT_EQ(sauce_comment_value(back, "Addr"), "");
}

TEST(Sauce, FilesWithoutASoundRecordTable) {
    Sauce s;
    s.comments = {"Port=23"};
    const std::string good = "art" + sauce_trailer(s);
    std::string lying = good;  // says one comment line, but no COMNT block
    // The marker is replaced by one of equal length, so the size check still passes and only the
    // COMNT comparison can reject the block.
    lying.replace(lying.find("COMNT"), 5, "xxxxx");
    struct Case {
        std::string bytes;
        bool has;
        size_t comments;
    } cases[] = {
        {"", false, 0},
        {std::string(200, 'a'), false, 0},
        {good.substr(good.size() - 128), true, 0},  // record alone: comments out of reach
        {lying, true, 0},
        {good, true, 1},
    };
    for (const Case& c : cases) {
        Sauce back;
        EXPECT_EQ(sauce_read(c.bytes, back), c.has) << c.bytes.size();
        EXPECT_EQ(back.comments.size(), c.comments) << c.bytes.size();
    }
}

// A value longer than a line goes on in "+=" lines and reads back whole;
// a reader of single lines gets the first piece, and a file with only
// "Key=Value" lines reads as it always did.
TEST(Sauce, ALongValueGoesOnInContinuationLinesAndReadsBackWhole) {
    const std::string words =
        "Restoration of original data with approximately 630 users, running on C64 hardware "
        "since 1987, open every night and available on weekends";
    struct Case {
        const char* note;
        std::string value;
        std::string held;  ///< what reads back
    } cases[] = {
        {"words", words, words},
        {"blanks at the cuts", std::string(52, 'a') + "   " + std::string(70, 'b') + "  c",
         std::string(52, 'a') + "   " + std::string(70, 'b') + "  c"},
        {"a run of blanks longer than a line", "x" + std::string(100, ' ') + "y",
         "x" + std::string(61, ' ') + "y"},
        {"blanks at either end", "   padded   ", "padded"},
        {"nothing but blanks", "    ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        Sauce s;
        s.comments = {"Port=23"};
        EXPECT_EQ(sauce_add_comment(s, "Description", c.value), c.held);
        s.comments.push_back("Address=after.example.org");
        Sauce back;
        ASSERT_TRUE(sauce_read("x" + sauce_trailer(s), back));
        EXPECT_EQ(sauce_comment_value(back, "description"), c.held);
        EXPECT_EQ(sauce_comment_value(back, "Address"), "after.example.org");
        for (const std::string& line : back.comments) EXPECT_LE(line.size(), 64u) << line;
        // Written again from what it read, it is the same lines.
        Sauce again;
        again.comments = {"Port=23"};
        sauce_add_comment(again, "Description", c.held);
        again.comments.push_back("Address=after.example.org");
        EXPECT_EQ(again.comments, back.comments);
    }

    Sauce s;
    sauce_add_comment(s, "Description", words);
    ASSERT_EQ(s.comments.size(), 3u);
    // Cut between words, each piece's blanks in front of it.
    EXPECT_EQ(s.comments[0], "Description=Restoration of original data with approximately 630");
    EXPECT_EQ(s.comments[1], "+= users, running on C64 hardware since 1987, open every night");
    EXPECT_EQ(s.comments[2], "+= and available on weekends");
    // A reader that knows only "Key=Value" takes the first line, as before.
    EXPECT_EQ(s.comments[0].substr(s.comments[0].find('=') + 1),
              "Restoration of original data with approximately 630");
    Sauce old;
    old.comments = {"Description=One line, as older advertisements have it", "Port=23"};
    EXPECT_EQ(sauce_comment_value(old, "Description"), "One line, as older advertisements have it");
}

// The block holds 255 lines: a value is cut where they run out, and reads
// back as it was kept.
TEST(Sauce, AValueIsCutWhereTheCommentLinesRunOut) {
    Sauce s;
    for (int i = 0; i < 250; i++) s.comments.push_back("Note=" + std::to_string(i));
    const std::string long_value(1000, 'z');
    const std::string held = sauce_add_comment(s, "Description", long_value);
    EXPECT_EQ(s.comments.size(), 255u);
    EXPECT_EQ(held, long_value.substr(0, 52 + 4 * 62));
    Sauce back;
    ASSERT_TRUE(sauce_read(sauce_trailer(s), back));
    EXPECT_EQ(sauce_comment_value(back, "Description"), held);
    EXPECT_EQ(sauce_add_comment(back, "Website", "no room left"), "");
}

}  // namespace
