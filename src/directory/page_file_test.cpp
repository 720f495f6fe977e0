#include "directory/page_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "directory/categories.h"
#include "fixtures.h"

namespace {

// The reader gives what the menu draws: layout before the first marker,
// options after it, an entry cut short by the end reading its last piece
// again, and a long line named with the entry it breaks.
TEST(PageFileRead, SectionsEntriesAndLongLines) {
    ScratchDir dir;
    dir.write("select.1", "30\n4\nHeading\n--options--\n5\n1\nFiles\n--options--\n" +
                              std::string(40, 'x') + "\n9\n2\n");
    const PageFile f = page_file_read("select.1", 1);
    ASSERT_TRUE(f.opened);
    ASSERT_EQ(f.layout.size(), 1u);
    EXPECT_EQ(f.layout[0].column, 30);
    EXPECT_EQ(f.layout[0].row, 4);
    EXPECT_EQ(f.layout[0].text, "Heading\n");
    EXPECT_EQ(f.marker_line[0], 4);
    EXPECT_EQ(f.marker_line[1], 8);
    ASSERT_EQ(f.options.size(), 3u);
    EXPECT_EQ(f.options[0].page, 1);
    EXPECT_EQ(f.options[0].column, 0);
    EXPECT_EQ(f.options[0].row, 5);
    EXPECT_EQ(f.options[0].mask, 1u);
    EXPECT_EQ(f.options[0].label, "Files");
    EXPECT_EQ(f.options[0].label_line, "Files\n");
    EXPECT_EQ(f.options[0].line, 5);
    // The 40 x's are read as two pieces: the second is the entry's mask.
    EXPECT_EQ(f.options[1].column, 1);
    EXPECT_EQ(f.options[1].mask_text, "xx");
    EXPECT_EQ(f.options[1].label, "9");
    EXPECT_EQ(f.options[2].row, 2);
    EXPECT_EQ(f.options[2].label, "2");  // past the end: the last piece again
    ASSERT_EQ(f.long_lines.size(), 1u);
    EXPECT_EQ(f.long_lines[0].line, 9);
    EXPECT_EQ(f.long_lines[0].length, 40u);
    EXPECT_EQ(f.long_lines[0].broken_entry, 9);
}

// Only a regular file is read: a FIFO would block every reader of the
// page files (the menu, check, export, import, the web page) for ever.
TEST(PageFileRead, AFifoOrAFolderDoesNotOpen) {
    ScratchDir dir;
    ASSERT_EQ(mkfifo("select.0", 0600), 0);
    ASSERT_EQ(mkdir("select.1", 0700), 0);
    const Categories c = categories_load();
    EXPECT_FALSE(c.pages[0].opened);
    EXPECT_EQ(c.pages[0].error, "not a regular file");
    EXPECT_FALSE(c.pages[1].opened);
    EXPECT_EQ(c.pages[1].error, "Is a directory");
    EXPECT_TRUE(categories_of(c, 0xFFFFFFFF, 0xFFFFFFFF).empty());
}

}  // namespace
