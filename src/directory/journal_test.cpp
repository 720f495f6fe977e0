/*
 * Plays an import of boards cut short at several points and checks what directory_recover leaves
 * behind. Each table row sets up the folder as a kill or a bad record would have left it, on top
 * of the same two boards, and then the same checks run for every row. Recovery must either take
 * the added advertisements back, keep them, or refuse and leave both them and the record alone. A
 * second test pins the exact text of the record and its removal.
 */
#include "directory/journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "directory/change.h"
#include "directory/directory.h"
#include "fixtures.h"

namespace {

// An ASSERT that fails in here returns from this helper alone; the calling test carries on.
void write_boards(int count) {
    Directory dir;
    for (int i = 0; i < count; i++) {
        BbsRecord r;
        record_set_name(r, "Board " + std::to_string(i));
        dir.records.push_back(r);
    }
    ASSERT_EQ(directory_write("init", dir), "");
}

// Two boards with their advertisements, then an import of three more cut
// short at some point: what the next start leaves.
TEST(ImportRecord, TheNextStartTakesBackOrClosesACutShortImport) {
    struct Row {
        const char* note;
        std::function<void(const ScratchDir&)> cut;
        const char* left;  // "0"/"1" per file0000..file0004 there afterwards
        bool record_kept;
        const char* problem;  // a piece of the message, or "" for none
    } rows[] = {
        {"killed while writing the advertisements",
         [](const ScratchDir& d) {
             // Boards 2 to 4 are announced but init still holds 2, so file0002 must go, and the
             // absence of file0003 and file0004 must not count as a problem.
             ASSERT_EQ(journal_import_write("init", 2, 3), 0);
             d.write("file0002", "new");
             d.write(".dialboard-temp.file0003.a1B2c3", "half");
         },
         "11000", false, ""},
        {"killed after the last advertisement, before init",
         [](const ScratchDir& d) {
             ASSERT_EQ(journal_import_write("init", 2, 3), 0);
             for (const char* f : {"file0002", "file0003", "file0004"}) d.write(f, "new");
         },
         "11000", false, ""},
        {"killed after init, before the record went",
         [](const ScratchDir& d) {
             // With init at 2 + 3 = 5 boards the import did take effect, so the advertisements
             // stay and only the record goes.
             ASSERT_EQ(journal_import_write("init", 2, 3), 0);
             for (const char* f : {"file0002", "file0003", "file0004"}) d.write(f, "new");
             write_boards(5);
         },
         "11111", false, ""},
        {"a record without its end",
         [](const ScratchDir& d) {
             d.write(kImportRecordName, "dialboard import\n2\n3\n");
             d.write("file0002", "new");
         },
         "11100", true, "not a whole import record"},
        {"a record that disagrees with init",
         [](const ScratchDir& d) {
             // A record starting at 7 fits an init of 7 boards before the import or 10 after; init
             // has 2, so nothing may be removed on its word.
             d.write(kImportRecordName, "dialboard import\n7\n3\nend\n");
             d.write("file0002", "new");
         },
         "11100", true, "init holds 2 boards"},
        {"a FIFO for a record",
         [](const ScratchDir&) { ASSERT_EQ(mkfifo(kImportRecordName, 0644), 0); }, "11000", true,
         "not a regular file"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        ScratchDir d;
        write_boards(2);
        d.write("file0000", "ad 0");
        d.write("file0001", "ad 1");
        d.write("file0001.deleted", "kept aside by a delete");
        // Looks like a temporary but lacks the .dialboard-temp. prefix, so the sweep must spare
        // it.
        d.write("file0003.a1B2c3", "the SysOp's own");
        r.cut(d);
        const std::string problem = directory_recover("init");
        if (*r.problem == '\0')
            EXPECT_EQ(problem, "");
        else
            EXPECT_NE(problem.find(r.problem), std::string::npos) << problem;
        // One digit per board number: file0000 and file0001 alone give "11000".
        std::string left;
        for (int i = 0; i < 5; i++)
            left += access(advertisement_file(i).c_str(), F_OK) == 0 ? '1' : '0';
        EXPECT_EQ(left, r.left);
        EXPECT_EQ(journal_import_present("init"), r.record_kept);
        EXPECT_EQ(d.read("file0001"), "ad 1");
        EXPECT_EQ(d.read("file0001.deleted"), "kept aside by a delete");
        EXPECT_EQ(d.read(".dialboard-temp.file0003.a1B2c3"), "<missing>");
        EXPECT_EQ(d.read("file0003.a1B2c3"), "the SysOp's own");
    }
}

TEST(ImportRecord, IsWrittenWholeAndRemoved) {
    ScratchDir d;
    ASSERT_EQ(journal_import_write("init", 12, 30000), 0);
    EXPECT_EQ(d.read(kImportRecordName), "dialboard import\n12\n30000\nend\n");
    EXPECT_EQ(d.read(".dialboard.import.new"), "<missing>");
    ASSERT_EQ(journal_import_remove("init"), 0);
    EXPECT_FALSE(journal_import_present("init"));
}

}  // namespace
