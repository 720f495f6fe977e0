/*
 * Runs the directory check on real files in a scratch folder and compares its report word for
 * word. Most tests start from a directory without findings, spoil something in it, then look for
 * the resulting line and for whether the check counts as failed. The files are named relative to
 * the working directory, which is therefore state the tests depend on. The line numbers expected
 * in the reports follow from the layout that the page helper writes, so a change to that helper
 * shifts them.
 */
#include "tools/check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "directory/directory.h"
#include "fixtures.h"

namespace {

// A small directory that checks clean: two boards, each page with an
// option in both columns, every option used, every board advertised.
//   select.N lines: 1-3 layout, 4 marker, 5-7 left option, 8 marker,
//   9-11 right option.
std::string page(const char* left, const char* right) {
    return std::string("5\n2\nHeading\n--options--\n3\n1\n") + left + "\n--options--\n3\n65536\n" +
           right + "\n";
}

// Each block holds the masks for page 0, page 1 and the group. Boards are named by their index,
// which the expected reports quote.
void write_init(const std::vector<AttributeBlock>& boards) {
    Directory dir;
    for (size_t i = 0; i < boards.size(); i++) {
        BbsRecord r;
        record_set_name(r, "Board " + std::to_string(i));
        r.attributes = boards[i];
        dir.records.push_back(r);
    }
    // A failed ASSERT in a helper returns from the helper only; the calling test goes on.
    ASSERT_EQ(directory_write("init", dir), "");
}

void clean_directory(const ScratchDir& d) {
    // Board 0 carries mask 1, the left option of both pages, and board 1 carries 65536, the right
    // one. So each option has a board and each board matches an option, which keeps both kinds of
    // note away.
    write_init({{1, 1, 0}, {65536, 65536, 0}});
    d.write("select.0", page("Files", "PC & DOS"));
    d.write("select.1", page("Free", "Unix"));
    d.write("intro", "Hello\n");
    d.write("file0000", "ad\n");
    d.write("file0001", "ad\n");
    // Without a name under [bbs] the check would add a note, and the directory would no longer be
    // free of findings.
    d.write("dialboard.conf", "[bbs]\nname = Harbor Lights\nphone = (555) 010-2000\n");
}

TEST(Check, CleanDirectoryReportsNothing) {
    ScratchDir d;
    clean_directory(d);
    const std::vector<Finding> findings = check_directory();
    EXPECT_TRUE(findings.empty()) << check_report(findings);
    EXPECT_EQ(check_report(findings), "No problems found.\n");
    EXPECT_FALSE(check_failed(findings));
}

// Each row spoils a fresh copy of the clean directory. A spoiler may cause further findings, as
// only the expected line and the overall result are checked.
TEST(Check, FindsEachProblem) {
    struct Row {
        const char* note;
        std::function<void(const ScratchDir&)> spoil;
        const char* expected;  // a line of the report
        bool error;
    } rows[] = {
        {"init one byte too long",
         [](const ScratchDir& d) { d.write("init", d.read("init") + "x"); },
         "init: error: init is damaged: 1 extra byte after its 2 boards; 2 loaded.", true},
        {"init count says more than there is",
         [](const ScratchDir& d) {
             std::string b = d.read("init");
             // Raises the count at the start of the file from 2 to 3 while the data still holds
             // two boards.
             b[0] = 3;
             d.write("init", b);
         },
         "init: error: init is damaged: only 2 of its 3 boards are whole; 2 loaded.", true},
        {"init missing", [](const ScratchDir&) { unlink("init"); },
         "init: error: missing: the program cannot start", true},
        {"a 38-character label breaks the marker after it",
         [](const ScratchDir& d) { d.write("select.0", page(std::string(38, 'L').c_str(), "PC")); },
         "select.0:7: error: line of 38 characters; at most 37 are read as one line, the rest as "
         "a line of its own, which breaks the entry at line 9 and the ones after it",
         true},
        {"a long row line breaks its own entry",
         [](const ScratchDir& d) {
             d.write("select.1", "5\n2\nHeading\n--options--\n3" + std::string(40, ' ') +
                                     "\n1\nFree\n--options--\n3\n65536\nUnix\n");
         },
         "select.1:5: error: line of 41 characters; at most 37 are read as one line, the rest as "
         "a line of its own, which breaks the entry at line 5 and the ones after it",
         true},
        {"option row off the screen",
         [](const ScratchDir& d) {
             d.write("select.1", page("Free", "Unix") + "26\n2\nNowhere\n");
         },
         "select.1:12: error: option 'Nowhere' is on row 26, outside 1-25; it is not shown", true},
        {"mask that is no plain number",
         [](const ScratchDir& d) { d.write("select.0", page("Files", "PC") + "4\n 2x\nOdd\n"); },
         "select.0:13: error: mask ' 2x' of option 'Odd' is not a plain number below 2^32; it is "
         "read as 0",
         true},
        {"mask beyond 32 bits",
         [](const ScratchDir& d) {
             // 4294967297 is 2^32 + 1, so its low 32 bits leave the 1 that the message reports.
             d.write("select.0", page("Files", "PC") + "4\n4294967297\nBig\n");
         },
         "select.0:13: error: mask '4294967297' of option 'Big' is not a plain number below 2^32; "
         "it is read as 1",
         true},
        {"a page without a right column",
         [](const ScratchDir& d) {
             d.write("select.1", "5\n2\nHeading\n--options--\n3\n1\nFree\n");
         },
         "select.1:1: error: the right column has no option, yet the arrow can be moved to it",
         true},
        {"a page without a left column",
         [](const ScratchDir& d) {
             d.write("select.0", "--options--\n--options--\n3\n65536\nPC\n");
         },
         "select.0:1: error: the left column has no option, yet the arrow can be moved to it",
         true},
        {"an advertisement that is a folder",
         [](const ScratchDir&) {
             // The file must go first, as mkdir fails on a name already taken. The folder still
             // exists for stat, so the result is an error and not the note of a missing
             // advertisement.
             unlink("file0001");
             mkdir("file0001", 0700);
         },
         "file0001: error: not a regular file", true},
        {"a page file that is a folder",
         [](const ScratchDir&) {
             // With one page unread, the check makes no notes of boards that match no option,
             // since it cannot know what that page offers.
             unlink("select.1");
             mkdir("select.1", 0700);
         },
         "select.1: error: not a regular file", true},
        {"option with mask 0",
         [](const ScratchDir& d) { d.write("select.0", page("Files", "PC") + "4\n0\nNothing\n"); },
         "select.0:13: note: option 'Nothing' has mask 0: the arrow never stops on it", false},
        {"board matching no option",
         [](const ScratchDir&) {
             // The pages offer 1 and 65536, so mask 2 meets neither. The third board has no
             // advertisement either, but that note is of another kind and leaves the expected line
             // ungrouped.
             write_init({{1, 1, 0}, {65536, 65536, 0}, {2, 2, 0}});
         },
         "init: note: board 2 'Board 2' matches no option; it is listed only when nothing is "
         "ticked",
         false},
        {"option no board has",
         [](const ScratchDir& d) { d.write("select.0", page("Files", "PC") + "4\n8\nUnused\n"); },
         "select.0:12: note: no board has option 'Unused'", false},
        {"board without advertisement", [](const ScratchDir&) { unlink("file0001"); },
         "file0001: note: board 1 'Board 1' has no advertisement", false},
        {"advertisement of no board", [](const ScratchDir& d) { d.write("file0002", "x"); },
         "file0002: note: advertisement of no board", false},
        {"the sample's introduction",
         [](const ScratchDir& d) {
             d.write("intro", "Hi\r\nEvery board here is fictional sample data: the names,\r\n");
         },
         "intro:2: note: still the sample's introduction, which tells callers that every board is "
         "fictional sample data; write one of your own",
         false},
        {"copies of deleted advertisements, and how many a delete keeps",
         [](const ScratchDir& d) {
             // The older first: the newest is named whatever the clock's grain.
             d.write("file0001.deleted.1", "older");
             // The count of 2 takes in both names, with and without a number at the end.
             d.write("file0001.deleted", "newer");
             // This replaces the whole file, so the note about [bbs] appears as well; the row does
             // not look for it.
             d.write("dialboard.conf", "[directory]\nkeep_deleted = 7\n");
         },
         "file0001.deleted: note: 2 copies of deleted advertisements (fileNNNN.deleted...), this "
         "the newest; a delete keeps the newest 7 (dialboard.conf [directory] keep_deleted)",
         false},
        {"no board of its own named",
         [](const ScratchDir& d) { d.write("dialboard.conf", "[categories]\n"); },
         "dialboard.conf: note: [bbs] name and phone are not set: the goodbye and the "
         "missing-file screen ask callers to send new advertisements to the program's example, "
         "Quillhaven BBS at (614) 555-0182; set them to the board that collects yours",
         false},
        {"an import cut short",
         [](const ScratchDir& d) {
             // The clean directory has boards 0 and 1, so this file lies past the last board.
             d.write("file0002", "x");
             d.write(".dialboard.import", "dialboard import\n2\n1\nend\n");
         },
         ".dialboard.import: error: an import was cut short; the next start (a session or "
         "--import) takes it back",
         true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        ScratchDir d;
        clean_directory(d);
        r.spoil(d);
        const std::vector<Finding> findings = check_directory();
        const std::string report = check_report(findings);
        // The line end is part of the search, so extra words after the expected text fail the
        // test.
        EXPECT_NE(report.find(std::string(r.expected) + "\n"), std::string::npos) << report;
        EXPECT_EQ(check_failed(findings), r.error) << report;
    }
}

TEST(Check, ReportEndsWithASummary) {
    // These findings have no kind, and notes without one are never grouped, not even two that are
    // identical.
    const std::vector<Finding> findings = {
        {"select.0", 3, true, "bad"}, {"init", 0, false, "meh"}, {"init", 0, false, "meh"}};
    EXPECT_EQ(check_report(findings),
              "select.0:3: error: bad\ninit: note: meh\ninit: note: meh\n1 error, 2 notes.\n");
}

// Every error is listed, ahead of the notes; notes of one kind make one
// line with their count and first three places; --verbose lists each.
TEST(Check, NotesOfOneKindMakeOneLine) {
    ScratchDir d;
    clean_directory(d);
    std::string select0 = page("Files", "PC");
    for (int i = 0; i < 5; i++) select0 += "4\n" + std::to_string(8 << i) + "\nUnused\n";
    select0 += "4\n 2x\nOdd\n";
    d.write("select.0", select0);
    d.write("select.1", page("Free", "Unix") + "26\n2\nNowhere\n");
    unlink("file0000");
    unlink("file0001");
    d.write("file0007", "x");
    const std::vector<Finding> findings = check_directory();
    // Groups come in the order their first note was met: boards before options, options before
    // strays. Two places are joined by "and"; of five, three are named and "2 more" covers the
    // rest. The single stray keeps its full line. The summary counts single notes, 2 + 5 + 1 = 8,
    // not the lines printed.
    EXPECT_EQ(check_report(findings),
              "select.0:28: error: mask ' 2x' of option 'Odd' is not a plain number below 2^32; it "
              "is read as 0\n"
              "select.1:12: error: option 'Nowhere' is on row 26, outside 1-25; it is not shown\n"
              "note: 2 boards without an advertisement: board 0 and board 1\n"
              "note: 5 options that no board has: select.0:12, select.0:15, select.0:18 and 2 more "
              "(--verbose lists each)\n"
              "file0007: note: advertisement of no board\n"
              "2 errors, 8 notes.\n");
    const std::string verbose = check_report(findings, true);
    // Two errors, eight notes and the summary make 11 lines.
    EXPECT_EQ(std::count(verbose.begin(), verbose.end(), '\n'), 11) << verbose;
    for (int line : {12, 15, 18, 21, 24})
        EXPECT_NE(verbose.find("select.0:" + std::to_string(line) +
                               ": note: no board has option 'Unused'\n"),
                  std::string::npos)
            << line;
    EXPECT_NE(verbose.find("file0000: note: board 0 'Board 0' has no advertisement\n"),
              std::string::npos);
    EXPECT_NE(verbose.find("2 errors, 8 notes.\n"), std::string::npos);
}

TEST(Check, BundledSampleHasNoErrors) {
    ScratchDir d;
    // The check looks in the working directory, so the test moves into the sample and goes back to
    // the scratch folder before it judges the findings. Notes are allowed here; only an error
    // fails the test.
    std::filesystem::current_path(DIALBOARD_SOURCE_DIR "/sample");
    const std::vector<Finding> findings = check_directory();
    std::filesystem::current_path(d.path);
    EXPECT_FALSE(check_failed(findings)) << check_report(findings);
}

}  // namespace
