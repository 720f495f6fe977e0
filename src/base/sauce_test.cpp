/*
 * Checks the byte layout sauce_trailer produces, that sauce_read gets the fields back, and how it
 * treats absent or incomplete records. The first test looks at raw offsets before reading back, so
 * a mistake made alike in writer and reader would still show. The second runs a table of inputs,
 * several of them cut from or altered in one good file.
 */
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

}  // namespace
