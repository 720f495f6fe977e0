#include "tools/export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "directory/directory.h"
#include "fixtures.h"

namespace {

// A FIFO as select.0 once hung --export=json; now the page is simply
// missing and the boards come out without its categories.
TEST(Export, AFifoAsAPageFileGivesBoardsWithoutItsCategories) {
    ScratchDir dir;
    Directory d;
    BbsRecord r;
    record_set_name(r, "Board");
    r.attributes = {1, 1, 0};
    d.records.push_back(r);
    ASSERT_EQ(directory_write("init", d), "");
    ASSERT_EQ(mkfifo("select.0", 0600), 0);
    dir.write("select.1", "--options--\n3\n1\nFree access\n");
    std::vector<BoardRow> rows;
    ASSERT_EQ(export_rows(rows), "");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].categories, std::vector<std::string>{"Free access"});
    EXPECT_NE(export_text(rows, ExportFormat::kJson).find("Free access"), std::string::npos);
}

}  // namespace
