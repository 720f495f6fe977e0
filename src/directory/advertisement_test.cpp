#include "directory/advertisement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "base/cp437.h"

namespace {

// The card's rows as text: the colour escapes and the frame's sides gone,
// blanks at the end trimmed.
std::vector<std::string> card_rows(const std::string& ad) {
    const std::string art = ad.substr(0, ad.find('\x1a'));
    const std::string plain = std::regex_replace(art, std::regex("\x1b\\[[0-9;]*m"), "");
    std::vector<std::string> rows;
    size_t at = 0;
    for (size_t end; (end = plain.find("\r\n", at)) != std::string::npos; at = end + 2) {
        std::string row = plain.substr(at, end - at);
        if (!row.empty() && row[0] == '\xBA') row = row.substr(1, row.size() - 2);
        row.erase(row.find_last_not_of(' ') + 1);
        rows.push_back(row);
    }
    return rows;
}

// A description of any length that the record can hold is shown whole,
// broken between words; only a word longer than a row is cut.
TEST(Advertisement, ValuesWrapBetweenWordsAndOnlyALongWordIsCut) {
    const std::string about =
        "Restoration of original data with approximately 630 users, running on C64 hardware "
        "since 1987 and availa ble https://example.org/" +
        std::string(70, 'x') + " end";
    const std::string ad = advertisement_make(
        "Harbour Light", {{"comment", about}, {"location", "Halifax, Nova Scotia"}}, "20250207");
    const std::vector<std::string> rows = card_rows(ad);
    const std::vector<std::string> expected = {
        "  Location   Halifax, Nova Scotia",
        "  About      Restoration of original data with approximately 630 users,",
        "             running on C64 hardware since 1987 and availa ble",
        "             https://example.org/xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
        "             xxxxxxxxxxxxxxxxxxxxxxxxxxxxx end",
    };
    ASSERT_GE(rows.size(), 3 + expected.size());
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 3, rows.begin() + 3 + expected.size()),
              expected);
    for (const std::string& row : rows) EXPECT_LE(row.size(), 78u) << row;  // within the frame
    EXPECT_EQ(advertisement_info(ad).contact.at("comment"), about);
}

// The card is drawn from what its record carries: made again from the
// fields read back, it is the same bytes. Every field the card shows is
// carried, the description last.
TEST(Advertisement, MadeAgainFromItsRecordItIsTheSameBytes) {
    const std::map<std::string, std::string> fields = {
        {"sysop", "  Ann Absinthe "},
        {"location", "Oslo,\tNorway"},
        {"phone", "+47 555 0100"},
        {"address", "absinthe.example.org"},
        {"port", "1940"},
        {"type", "Telnet"},
        {"fidonet", "2:280/464"},
        {"software", "Ami-Express"},
        {"hours", "24/7"},
        {"website", "https://absinthe.example.org/"},
        {"comment", "Café \x1b[2J of" + std::string(80, ' ') + "demos, " + std::string(900, 'd')},
        {"password", "hunter2"},
    };
    const std::string ad = advertisement_make("Absinthe BBS", fields, "20250207");
    const AdvertisementInfo info = advertisement_info(ad);
    ASSERT_TRUE(info.ours);
    for (const std::string& field : advertisement_fields())
        EXPECT_TRUE(info.contact.count(field)) << field;
    EXPECT_FALSE(info.contact.count("password"));
    EXPECT_EQ(info.contact.at("sysop"), "Ann Absinthe");
    EXPECT_EQ(advertisement_make("Absinthe BBS", info.contact, "20250207"), ad);
    EXPECT_EQ(advertisement_contact(fields), info.contact);
    // The description is the last of the record's lines, and whole.
    const auto description =
        std::find_if(info.sauce.comments.begin(), info.sauce.comments.end(),
                     [](const std::string& line) { return line.rfind("Description=", 0) == 0; });
    ASSERT_NE(description, info.sauce.comments.end());
    for (auto line = description + 1; line != info.sauce.comments.end(); ++line)
        EXPECT_EQ(line->substr(0, 2), "+=");
    const std::string tail = " [2J of" + std::string(61, ' ') + "demos, " + std::string(900, 'd');
    const std::string& comment = info.contact.at("comment");
    ASSERT_GE(comment.size(), tail.size());
    EXPECT_EQ(comment.substr(comment.size() - tail.size()), tail);
}

}  // namespace
