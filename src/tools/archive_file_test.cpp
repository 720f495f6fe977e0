/*
 * Builds small zips in memory and checks what the archive reader lists, returns and refuses.
 * Results are compared with the exact text of the returned error, where an empty string means
 * success, and with the bytes left in the output string. Refusals come from what a member's header
 * says of it and from how its length compares with the cap passed in.
 */
#include "tools/archive_file.h"

#include <gtest/gtest.h>

#include "zip_image.h"

namespace {

constexpr size_t kCap = 16u << 20;

// What the headers say of each member, and what reading it gives.
TEST(ArchiveFile, MembersAreListedAndOnlyPlainFilesWithinTheCapAreRead) {
    const std::string list = "[Board]\nAddress=a.example.org\n";
    // After name and content come the flags for deflated, encrypted and link, then a claimed size.
    // The last member holds four bytes but claims 1 GiB, 64 times the cap.
    const std::string zip = zip_image({
        {"lists/", "", false},
        {"lists/syncterm.lst", list},
        {"stored.csv", "name\nOne\n", false},
        {"link.lst", "/etc/passwd", false, false, true},
        {"secret.csv", "garbage of the cipher", false, true},
        {"huge.csv", "tiny", true, false, false, 1u << 30},
    });
    ASSERT_TRUE(archive_file_recognised(zip));
    std::vector<ArchiveMember> members;
    ASSERT_EQ(archive_file_list(zip, members), "");
    // Listing refuses nothing: the folder, the link, the encrypted and the oversized member all
    // appear, and only reading turns them down.
    ASSERT_EQ(members.size(), 6u);
    EXPECT_EQ(members[0].kind, ArchiveMember::kFolder);
    EXPECT_EQ(members[1].name, "lists/syncterm.lst");
    EXPECT_EQ(members[1].kind, ArchiveMember::kFile);
    EXPECT_EQ(members[1].size, list.size());
    EXPECT_EQ(members[3].kind, ArchiveMember::kLink);
    EXPECT_TRUE(members[4].encrypted);
    EXPECT_EQ(members[5].size, 1ull << 30);

    struct Case {
        const char* name;
        std::string error;
        std::string bytes;
    } cases[] = {
        {"lists/syncterm.lst", "", list},
        {"stored.csv", "", "name\nOne\n"},
        {"lists/", "not a regular file; refused", ""},
        {"link.lst", "a link, not a file of its own; refused", ""},
        {"secret.csv", "encrypted; unpack it with its password and import it alone", ""},
        {"huge.csv", "larger than 16 MiB; refused", ""},
        {"missing.csv", "no member of that name", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand, so that a refusal which leaves the string untouched fails the
        // comparison with "".
        std::string out = "left over";
        EXPECT_EQ(archive_file_read(zip, c.name, kCap, out), c.error);
        EXPECT_EQ(out, c.bytes);
    }
}

// A member longer than its header claims is read no further than the cap.
TEST(ArchiveFile, AMemberThatTurnsOutLongerThanTheCapIsRefused) {
    const std::string big(200000, 'b');
    for (bool deflate : {true, false}) {
        SCOPED_TRACE(deflate);
        const std::string zip = zip_image({{"big.csv", big, deflate}});
        std::string out;
        // The first cap is half the member's length and the second is exactly its length, so a
        // member as long as the cap must still be read.
        EXPECT_EQ(archive_file_read(zip, "big.csv", 100000, out),
                  "larger than 100000 bytes; refused");
        EXPECT_EQ(out, "");
        EXPECT_EQ(archive_file_read(zip, "big.csv", 200000, out), "");
        EXPECT_EQ(out, big);
    }
}

TEST(ArchiveFile, DamagedArchivesAndOtherFilesAreFaults) {
    const std::string whole = std::string(5000, 'x') + "\n";
    const std::string zip = zip_image({{"syncterm.lst", whole}});
    EXPECT_FALSE(archive_file_recognised("name,sysop\nOne,Ann\n"));
    EXPECT_FALSE(archive_file_recognised("PK"));
    std::vector<ArchiveMember> members;
    std::string out;
    // Cut anywhere: the member whole, or a fault; never a crash, never a
    // part taken for the whole.
    for (size_t cut = 0; cut < zip.size(); cut += 7) {
        SCOPED_TRACE(cut);
        const std::string part = zip.substr(0, cut);
        archive_file_list(part, members);
        // No cut has to succeed; but where the reader reports success, all 5001 bytes must be
        // there.
        if (archive_file_read(part, "syncterm.lst", kCap, out).empty()) {
            EXPECT_EQ(out, whole);
        }
    }
    EXPECT_NE(archive_file_read("not an archive at all", "x", kCap, out), "");
}

}  // namespace
