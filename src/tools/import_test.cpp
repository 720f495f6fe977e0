/*
 * Drives the directory's export and import on real files in scratch folders and checks bytes,
 * counts, messages and what is left on disk. Boards go from init, its page files and its
 * advertisements through export_rows and export_text into JSON, CSV or a SyncTERM list, and back
 * through import_boards; some tests call one reader alone. Export and import work on the current
 * folder, which makes it shared state: a test must enter a folder before it reads or writes there.
 * A board's number ties its record in init to its fileNNNN, so tests that add or delete boards
 * look at both.
 */
#include "tools/import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>

#include "base/cp437.h"
#include "base/data_file.h"
#include "base/sauce.h"
#include "base/unicode_text.h"
#include "directory/directory.h"
#include "fixtures.h"
#include "init_image.h"
#include "test_console.h"
#include "tools/csv.h"
#include "tools/export.h"
#include "tools/import_csv.h"
#include "tools/import_syncterm.h"
#include "tools/json_io.h"
#include "tools/nodelist.h"
#include "ui/text_file.h"
#include "zip_image.h"

namespace {

namespace fs = std::filesystem;

// Pages whose labels the boards below use; page 0's right column holds
// two bits in one option, and bit 3 of page 0 belongs to no option.
const char* const kSelect0 =
    "5\n2\nKinds\n--options--\n3\n1\nFiles & shareware\n4\n2\nGames, doors\n"
    "--options--\n3\n196608\nPC \"clones\"\n";
// The number right before a label is its mask: 1 for the first option, 65536 for the second. The
// page is CP437, so the accented letter is the byte 0x82; the escape ends at the 's', which is no
// hex digit.
const char* const kSelect1 = "--options--\n3\n1\nFree access\n--options--\n3\n65536\nCaf\x82s\n";

// Names that exercise the conversions: CP437 letters and glyphs, a
// comma and quotes for CSV, the longest name there can be.
const char* const kNames[] = {
    "Le Caf\x82 \x90lectronique",        "Say \"Hi\", Bob", "\x01 Smiley \x03 \xE1\xFF",
    "A name of exactly thirty-four ch.", "Plain",
};

// Fills the current folder with five boards, two page files and one advertisement, so the caller
// must already stand in the folder it wants filled. ASSERT_EQ needs a function returning void, and
// on failure it leaves this helper alone, not the test that called it.
void write_source_directory() {
    Directory dir;
    // In order: page 0, page 1, group. 65536 is one bit of the two in 196608, so board 1 holds
    // half an option; 8 is the bit without a label; 65537 is 65536 + 1, both options of page 1.
    // The full group mask and 0x80000000 would show a value squeezed through a signed or narrower
    // number.
    const AttributeBlock masks[] = {
        {1, 1, 0}, {2 | 65536, 0, 5}, {8, 65536, 0}, {0, 0, 0xFFFFFFFF}, {0x80000000, 65537, 0},
    };
    // The i-th name goes with the i-th mask, so both arrays must keep the same length, five. The
    // tests below count on this order for record numbers 0 to 4.
    for (size_t i = 0; i < std::size(kNames); i++) {
        BbsRecord r;
        record_set_name(r, kNames[i]);
        r.attributes = masks[i];
        dir.records.push_back(r);
    }
    ASSERT_EQ(directory_write("init", dir), "");
    std::ofstream("select.0") << kSelect0;
    std::ofstream("select.1") << kSelect1;
    // Record 1 is the one board with an advertisement of its own; the other four have none, which
    // is what splits the copied and made counts in the round trip.
    std::ofstream("file0001") << "an advertisement of its own\r\n";
}

// Reads in binary, so CR LF and control bytes compare exactly. A file that cannot be opened gives
// an empty string, so two absent files would compare equal; tests that care about absence use
// ScratchDir's read, which says "<missing>". The extra parentheses keep the line from being parsed
// as a function declaration.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Imports `text` (named `name`) into the current folder.
ImportResult import_text(const std::string& name, const std::string& text,
                         ImportFormat format = ImportFormat::kAuto) {
    // The third field is the folder where advertisements named in the text are looked for; here it
    // is also the folder imported into. The options for keeping going, shortening, pruning and dry
    // runs stay at their defaults.
    return import_boards({name, text, fs::current_path().string(), format});
}

// Ends each message with a line feed, the last one too. A search for a message plus "\n" therefore
// also proves that nothing follows it on its line, and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// Exports the five boards from one folder, imports the text into an empty one and compares the
// two, once for each of JSON and CSV.
TEST(ExportImport, RoundTripGivesBackTheSameDirectory) {
    for (ExportFormat format : {ExportFormat::kJson, ExportFormat::kCsv}) {
        SCOPED_TRACE(format == ExportFormat::kJson ? "json" : "csv");
        // A new scratch folder for each format, so the second pass does not meet the boards of the
        // first. Its path stays valid after the test has moved into a subfolder, which the later
        // d.path + "/to" relies on.
        ScratchDir d;
        fs::create_directory("from");
        fs::create_directory("to");
        fs::current_path("from");
        write_source_directory();
        std::vector<BoardRow> rows;
        // No folder is passed: the rows come from init, the page files and the advertisements in
        // the current folder, "from" at this point.
        ASSERT_EQ(export_rows(rows), "");
        const std::string text = export_text(rows, format);

        // Into an empty folder: no page files, the masks alone carry the
        // categories.
        fs::current_path(d.path + "/to");
        // The text names file0001 without a path, so the import is told to look in "from". With
        // the current folder instead, that advertisement would not be found beside the list.
        const ImportResult r =
            import_boards({format == ExportFormat::kJson ? "boards.json" : "boards.csv", text,
                           d.path + "/from", ImportFormat::kAuto});
        ASSERT_TRUE(r.errors.empty()) << joined(r.errors);
        EXPECT_EQ(r.added, 5);
        // Comparing bytes covers what no label can carry, the stray bit 8, the top bit of page 0
        // and the group masks, as well as the way back from UTF-8 to CP437 in the names.
        EXPECT_EQ(slurp("init"), slurp(d.path + "/from/init"));
        // The board that had an advertisement keeps it; the others get one.
        EXPECT_EQ(slurp("file0001"), "an advertisement of its own\r\n");
        // Five boards in all: one advertisement copied from "from", and four made for the boards
        // whose advertisement cell was empty.
        EXPECT_EQ(r.copied, 1);
        EXPECT_EQ(r.made, 4);

        // With the page files beside it, the export reads the same again,
        // but for the advertisements made where there were none.
        fs::copy_file(d.path + "/from/select.0", "select.0");
        // Labels come from the page files of the exporting folder. Without both pages here the
        // second export would list no categories and the comparison below could not match.
        fs::copy_file(d.path + "/from/select.1", "select.1");
        std::vector<BoardRow> again;
        ASSERT_EQ(export_rows(again), "");
        // Only the second list names advertisements for boards 0, 2, 3 and 4, since the import
        // made them; clearing the column in both lists takes out that expected difference. The
        // loop goes over pointers because a braced list of the vectors themselves would work on
        // copies.
        for (auto* list : {&rows, &again})
            for (BoardRow& row : *list) row.advertisement.clear();
        EXPECT_EQ(export_text(again, format), export_text(rows, format));
    }
}

// In CSV the categories share one cell and are joined with "; ", as ExportColumns shows, so a
// label holding that very separator could come back as two unknown ones. Both folders have the
// page files here, so the labels are looked up as well as the masks.
TEST(ExportImport, RoundTripBesidePageFilesWithASemicolonInALabel) {
    ScratchDir d;
    const std::string select0 = "--options--\n3\n1\nGames; doors\n--options--\n3\n2\nFiles\n";
    for (const char* folder : {"from", "to"}) {
        fs::create_directory(folder);
        std::ofstream(std::string(folder) + "/select.0") << select0;
        std::ofstream(std::string(folder) + "/select.1") << kSelect1;
    }
    fs::current_path("from");
    Directory dir;
    BbsRecord r;
    record_set_name(r, "Player One");
    // 3 is 1 | 2, both options of page 0, and 65536 is the second option of page 1; three labels
    // are expected.
    r.attributes = {3, 65536, 0};
    dir.records.push_back(r);
    ASSERT_EQ(directory_write("init", dir), "");
    std::vector<BoardRow> rows;
    ASSERT_EQ(export_rows(rows), "");
    // Labels come in page order and, within a page, in the order of its options, converted from
    // the page's CP437 to UTF-8.
    ASSERT_EQ(rows[0].categories, (std::vector<std::string>{"Games; doors", "Files", "Cafés"}));
    for (ExportFormat format : {ExportFormat::kJson, ExportFormat::kCsv}) {
        SCOPED_TRACE(format == ExportFormat::kJson ? "json" : "csv");
        fs::current_path(d.path + "/to");
        // Both formats share the folder "to", so the board of the first pass must go or the second
        // would find it there and add nothing. On the first pass there is no init yet, and remove
        // just returns false.
        fs::remove("init");
        const ImportResult result =
            import_boards({format == ExportFormat::kJson ? "a.json" : "a.csv",
                           export_text(rows, format), d.path + "/from", ImportFormat::kAuto});
        ASSERT_TRUE(result.errors.empty()) << joined(result.errors);
        EXPECT_EQ(slurp("init"), slurp(d.path + "/from/init"));
        // An advertisement left behind without its board would make the next pass refuse to
        // import, as RefusesToTakeOverAStrayAdvertisement shows.
        fs::remove("file0000");
    }
}

TEST(ExportImport, ExportColumns) {
    ScratchDir d;
    write_source_directory();
    std::vector<BoardRow> rows;
    ASSERT_EQ(export_rows(rows), "");
    const std::string csv = export_text(rows, ExportFormat::kCsv);
    // Takes the header and the first row: the inner find gives the end of line one, the outer one
    // starts two characters later and finds the end of line two, and the last + 2 keeps its CR LF.
    // Board 0 has no file, so its advertisement cell is empty.
    EXPECT_EQ(csv.substr(0, csv.find("\r\n", csv.find("\r\n") + 2) + 2),
              "index,name,categories,page0_mask,page1_mask,group_mask,advertisement,"
              "address,port,type,phone,comment,sysop,location,fidonet,software,hours,website\r\n"
              "0,Le Café Électronique,Files & shareware; Free access,1,1,0,,,,,,,,,,,,\r\n");
    // 65538 is 65536 + 2. One of the two bits in 196608 is enough for the option's label to be
    // listed, while the mask column keeps the exact value. The cell is quoted for its comma and
    // quotes, and each inner quote is doubled.
    EXPECT_NE(csv.find("\r\n1,\"Say \"\"Hi\"\", Bob\",\"Games, doors; PC \"\"clones\"\"\","
                       "65538,0,5,file0001,,,,,,,,,,,\r\n"),
              std::string::npos)
        << csv;
    // A bit that no option has shows in the masks only.
    EXPECT_NE(csv.find("\r\n2,☺ Smiley ♥ ß\u00a0,Cafés,8,65536,0,,,,,,,,,,,,\r\n"),
              std::string::npos)
        << csv;
    // 0x80000000 goes out as 2147483648, so the masks are written as unsigned numbers; a signed
    // 32-bit value would show a minus sign here.
    EXPECT_NE(csv.find("\r\n4,Plain,Free access; Cafés,2147483648,65537,0,,,,,,,,,,,,\r\n"),
              std::string::npos)
        << csv;

    const std::string json = export_text(rows, ExportFormat::kJson);
    // JSON gives the categories as an array, so a comma in a label needs no care. The object ends
    // right after the advertisement: contact fields without a value are left out, where CSV keeps
    // empty columns.
    EXPECT_NE(json.find("    \"name\": \"Say \\\"Hi\\\", Bob\",\n"
                        "    \"categories\": [\n"
                        "      \"Games, doors\",\n"
                        "      \"PC \\\"clones\\\"\"\n"
                        "    ],\n"
                        "    \"page0_mask\": 65538,\n"
                        "    \"page1_mask\": 0,\n"
                        "    \"group_mask\": 5,\n"
                        "    \"advertisement\": \"file0001\"\n"),
              std::string::npos)
        << json;
    // Board 0 has no file0000, and the export does not name one it could not find.
    EXPECT_EQ(json.find("\"advertisement\": \"file0000\""), std::string::npos);
}

// What the probe found goes out as five columns after the board's own,
// once the folder has a status file: the last result, when the board last
// answered, the tries and answers, the software its banner named.
TEST(ExportImport, ProbeColumns) {
    using M = BoardMark;
    // Four boards, one for each case the status columns must show: answered, refused, tried never,
    // and one that has no address to try. The status file is then altered and removed, and the
    // export is taken again each time.
    ScratchDir d;
    fresh_program();
    // Marks are given in record order. Board 3 is set up as answered on purpose: with its
    // advertisement gone below, its columns must be blank although it was probed.
    fixture_probed({M::kAnswered, M::kNotAnswering, M::kNeverTried, M::kAnswered});
    unlink("file0003");  // a board with no advertisement has no address to try
    std::vector<BoardRow> rows;
    ASSERT_EQ(export_rows(rows), "");
    // The refused board has 3 tries, 0 answers and no last answer; the boards without a usable
    // entry have an empty status but still 0 and 0. A count is thus never an empty cell here,
    // while texts and times can be.
    EXPECT_EQ(export_text(rows, ExportFormat::kCsv),
              "index,name,categories,page0_mask,page1_mask,group_mask,advertisement,"
              "address,port,type,phone,comment,sysop,location,fidonet,software,hours,website,"
              "status,last_answered,tries,answers,banner_software\r\n"
              "0,Board 000,,0,0,0,file0000,board-0.example.org,,,,,,,,,,,"
              "answered,2026-03-01T20:14:05Z,2,2,Mystic BBS\r\n"
              "1,Board 001,,0,0,0,file0001,board-1.example.org,,,,,,,,,,,refused,,3,0,\r\n"
              "2,Board 002,,0,0,0,file0002,board-2.example.org,,,,,,,,,,,,,0,0,\r\n"
              "3,Board 003,,0,0,0,,,,,,,,,,,,,,,0,0,\r\n");
    const std::string json = export_text(rows, ExportFormat::kJson);
    // Cuts out the first object with its "},": the text opens with "[" and a line feed, so the
    // first brace stands at offset 4, and a search for two blanks and a brace from there on meets
    // the second board.
    EXPECT_EQ(json.substr(0, json.find("  {", 4)),
              "[\n"
              "  {\n"
              "    \"index\": 0,\n"
              "    \"name\": \"Board 000\",\n"
              "    \"categories\": [],\n"
              "    \"page0_mask\": 0,\n"
              "    \"page1_mask\": 0,\n"
              "    \"group_mask\": 0,\n"
              "    \"advertisement\": \"file0000\",\n"
              "    \"address\": \"board-0.example.org\",\n"
              "    \"status\": \"answered\",\n"
              "    \"last_answered\": \"2026-03-01T20:14:05Z\",\n"
              "    \"tries\": 2,\n"
              "    \"answers\": 2,\n"
              "    \"banner_software\": \"Mystic BBS\"\n"
              "  },\n");
    // Once a status file exists, the five probe fields stand in an object even when they are
    // empty, unlike contact fields, which are dropped. This is the last board, hence the closing
    // bracket.
    EXPECT_NE(json.find("    \"group_mask\": 0,\n"
                        "    \"status\": \"\",\n"
                        "    \"last_answered\": \"\",\n"
                        "    \"tries\": 0,\n"
                        "    \"answers\": 0,\n"
                        "    \"banner_software\": \"\"\n"
                        "  }\n]\n"),
              std::string::npos)
        << json;

    // A banner's software is a board's text: no formula in a spreadsheet.
    BoardStatus status;
    // Starts from an ordinary answered entry for board 0 and changes just the software, so the 2
    // tries and 2 answers in the expected cells come from the fixture.
    status.entries[fixture_board_key(0)] = fixture_status_entry(fixture_board_key(0), M::kAnswered);
    status.entries[fixture_board_key(0)].software = "=HYPERLINK(\"x\")";
    d.write(kBoardStatusName, board_status_format(status));
    ASSERT_EQ(export_rows(rows), "");
    // The cell begins with an apostrophe before the equals sign and is quoted, with the inner
    // quotes doubled.
    EXPECT_NE(export_text(rows, ExportFormat::kCsv).find(",2,2,\"'=HYPERLINK(\"\"x\"\")\"\r\n"),
              std::string::npos);

    // Without a status file, the columns are as they always were.
    unlink(kBoardStatusName);
    // The probe columns hang on the status file and nothing else: with it gone the header is back
    // to its eighteen names, and the JSON has no "status" key.
    ASSERT_EQ(export_rows(rows), "");
    const std::string plain = export_text(rows, ExportFormat::kCsv);
    EXPECT_EQ(plain.substr(0, plain.find("\r\n")),
              "index,name,categories,page0_mask,page1_mask,"
              "group_mask,advertisement,address,port,type,"
              "phone,comment,sysop,location,fidonet,software,"
              "hours,website");
    EXPECT_EQ(export_text(rows, ExportFormat::kJson).find("status"), std::string::npos);
}

// An export of a probed directory imports into an empty folder as the
// same init and advertisements: the probe's columns are no board's data
// (not even banner_software beside the advertisement's own software), and
// the new folder has no status file.
TEST(ExportImport, RoundTripPassesOverTheProbesColumns) {
    using M = BoardMark;
    // Both formats carry the probe's data in their own way, so both are checked for leaving it out
    // of the new boards.
    for (ExportFormat format : {ExportFormat::kJson, ExportFormat::kCsv}) {
        SCOPED_TRACE(format == ExportFormat::kJson ? "json" : "csv");
        ScratchDir d;
        fs::create_directory("from");
        fs::create_directory("to");
        fs::current_path("from");
        fresh_program();
        // One board for each of four marks, so the text holds filled, partly filled and blank
        // probe columns together.
        fixture_probed({M::kAnswered, M::kFailing, M::kNotAnswering, M::kNeverTried});
        std::vector<BoardRow> rows;
        ASSERT_EQ(export_rows(rows), "");
        const std::string text = export_text(rows, format);
        // Makes sure the text really holds probe data. Without it the checks below would pass even
        // if the import did take such columns for board data.
        ASSERT_NE(text.find("Mystic BBS"), std::string::npos);

        fs::current_path(d.path + "/to");
        const ImportResult r =
            import_boards({format == ExportFormat::kJson ? "boards.json" : "boards.csv", text,
                           d.path + "/from", ImportFormat::kAuto});
        ASSERT_TRUE(r.errors.empty()) << joined(r.errors);
        EXPECT_EQ(r.added, 4);
        EXPECT_EQ(slurp("init"), slurp(d.path + "/from/init"));
        // All four advertisements lie in "from", the folder named in the import, so they are
        // copied and must match byte for byte, the date in their SAUCE records included.
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(slurp(advertisement_file(i)),
                      slurp(d.path + "/from/" + advertisement_file(i)))
                << i;
        EXPECT_FALSE(fs::exists(kBoardStatusName));
        std::vector<BoardRow> back;
        ASSERT_EQ(export_rows(back), "");
        // The new folder has no status file and its rows no status. Taking the status off the old
        // rows drops the five columns from their export, and the two texts can be compared.
        for (BoardRow& row : rows) row.status.reset();
        EXPECT_EQ(export_text(back, format), export_text(rows, format));

        // Imported again beside the boards it made, it changes nothing.
        const ImportResult again =
            import_boards({format == ExportFormat::kJson ? "boards.json" : "boards.csv", text,
                           d.path + "/from", ImportFormat::kAuto});
        // The boards are found again by name and hold the same data, so they are neither added nor
        // updated even though the text still carries the probe's columns.
        ASSERT_TRUE(again.errors.empty()) << joined(again.errors);
        EXPECT_EQ(again.added + again.updated, 0);
    }
}

// Labels alone, without masks, must be turned into the bits of the page files. Column names and
// labels are matched whatever their case, and blanks around a label do not count.
TEST(ExportImport, CategoriesByLabel) {
    ScratchDir d;
    std::ofstream("select.0") << kSelect0;
    std::ofstream("select.1") << kSelect1;
    const ImportResult r =
        import_text("new.csv",
                    "\xEF\xBB\xBFName,Categories,Sysop\n"  // as a spreadsheet saves it
                    "Alpha,files & SHAREWARE;  Cafés ,Ann\n"
                    "Beta,\"PC \"\"clones\"\"\",Bo\n"
                    "Gamma,,\n");
    ASSERT_TRUE(r.errors.empty()) << joined(r.errors);
    Directory dir;
    ASSERT_EQ(directory_read("init", dir).status, LoadStatus::kOk);
    ASSERT_EQ(dir.records.size(), 3u);
    EXPECT_EQ(record_name(dir.records[0]), "Alpha");
    // "files & SHAREWARE" is bit 1 of page 0, and the second label, UTF-8 in the list and CP437 in
    // the page, is 65536 of page 1.
    EXPECT_EQ(dir.records[0].attributes, (AttributeBlock{1, 65536, 0}));
    // A label sets every bit of its option, 65536 + 131072 = 196608. Going out, one of these bits
    // is enough for the label, so a label alone does not give back a half-set option; the masks
    // do.
    EXPECT_EQ(dir.records[1].attributes, (AttributeBlock{196608, 0, 0}));
    // An empty categories cell is no fault; the new board is simply filed nowhere.
    EXPECT_EQ(dir.records[2].attributes, (AttributeBlock{0, 0, 0}));
}

// Spreadsheets write semicolons or tabs where the comma is the decimal
// mark, and leave empty rows at the end.
TEST(ExportImport, CsvSeparatorFromTheHeaderAndEmptyRowsSkipped) {
    // The same two boards with each separator. "Ann; Bo" holds a semicolon: it must stay one field
    // when commas or tabs divide, and is protected by quotes when semicolons do. The last row of
    // the tab text has a blank in it and still counts as empty.
    const char* const texts[] = {
        "name,sysop,port\nAlpha,\"Ann; Bo\",23\n,,\n\"Beta\",Cy,2323\n,,\n",
        "name;sysop;port\r\nAlpha;\"Ann; Bo\";23\r\n;;\r\n\"Beta\";Cy;2323\r\n;;\r\n",
        "name\tsysop\tport\nAlpha\tAnn; Bo\t23\n\t\t\nBeta\tCy\t2323\n \t\t\n",
    };
    // The text itself is the trace, since the three cases have no names of their own.
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        ScratchDir d;
        const ImportResult r = import_text("guide.csv", text);
        ASSERT_TRUE(r.errors.empty()) << joined(r.errors);
        std::vector<BoardRow> rows;
        ASSERT_EQ(export_rows(rows), "");
        // Two boards, not four: rows made up of separators alone are passed over, in the middle as
        // well as at the end, and are no boards without a name.
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].name, "Alpha");
        EXPECT_EQ(rows[1].name, "Beta");
        // The port is not part of init. It comes back from the advertisement the import made, so
        // this also shows that the fields of the row after a skipped one kept their columns.
        EXPECT_EQ(rows[1].extra["port"], "2323");
    }
}

// A real guide: a name one character too long, tags as categories, a row
// in error among good ones.
TEST(ExportImport, ShortenKeepGoingAndTagsAsCategories) {
    const std::string guide =
        "name,categories,address\n"
        "Absinthe BBS,amiga; C64; knitting,absinthe.example.org\n"
        "The Quite Remarkably Long-Named Board,,long.example.org\n"
        "Bad \x01 Name,,bad.example.org\n"
        "Plain,FILES & SHAREWARE,plain.example.org\n";
    // The four combinations of the two options. Shortening lowers the errors from 2 to 1, but
    // without keep_going the one that is left still stops the whole import, so no name is expected
    // in the first two cases.
    struct Case {
        bool keep_going, shorten;
        std::vector<std::string> names;  ///< the boards imported
        size_t errors;
    } cases[] = {
        {false, false, {}, 2},
        {false, true, {}, 1},
        {true, false, {"Absinthe BBS", "Plain"}, 2},
        {true, true, {"Absinthe BBS", "The Quite Remarkably Long-Named", "Plain"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.keep_going) + std::to_string(c.shorten));
        ScratchDir d;
        // Three options with the masks 1, 2 and 4. "amiga" matches a label directly, "C64" matches
        // none and needs the mapping in dialboard.conf, and "knitting" is in neither place.
        std::ofstream("select.0") << "--options--\n3\n1\nFiles & shareware\n4\n2\nAmiga\n"
                                     "--options--\n3\n4\nCommodore 64/128\n";
        std::ofstream("select.1") << kSelect1;
        std::ofstream("dialboard.conf") << "[categories]\nc64 = Commodore 64/128\n";
        ImportSource source{"guide.csv", guide, d.path, ImportFormat::kAuto};
        source.keep_going = c.keep_going;
        source.shorten = c.shorten;
        const ImportResult r = import_boards(source);
        EXPECT_EQ(r.errors.size(), c.errors) << joined(r.errors);
        // Expected in all four cases, so the note about an unmatched tag is given even when errors
        // keep the boards from being imported. An unknown tag is no error and does not hold back
        // its board.
        EXPECT_NE(joined(r.notes).find("guide.csv:2: note: 1 board is tagged 'knitting', which "
                                       "matches no category; map it in dialboard.conf's "
                                       "[categories]\n"),
                  std::string::npos)
            << joined(r.notes);
        // --keep-going names each board it leaves out.
        if (c.keep_going) {
            EXPECT_NE(joined(r.errors).find("guide.csv:4: 'Bad \x01 Name' left out: the name holds "
                                            "a control character (U+0001)\n"),
                      std::string::npos)
                << joined(r.errors);
        }
        if (c.shorten) {
            // Cutting at 34 characters would leave "Long-Named Bo"; the cut goes back to the blank
            // before that word and leaves 31 characters.
            EXPECT_NE(joined(r.notes).find("guide.csv:3: note: the name is 37 characters long; cut "
                                           "to 'The Quite Remarkably Long-Named'"),
                      std::string::npos)
                << joined(r.notes);
        }
        Directory dir;
        // The result is left unchecked because two of the cases write no init; the directory then
        // stays empty and the names match the empty list.
        directory_read("init", dir);
        std::vector<std::string> names;
        for (const BbsRecord& rec : dir.records) names.push_back(record_name(rec));
        EXPECT_EQ(names, c.names);
        if (!names.empty()) {
            // 2 for "amiga" and 4 for "C64" by way of the mapping; the unmatched tag adds nothing.
            EXPECT_EQ(dir.records[0].attributes.page0_mask, 2u | 4u);
        }
    }
}

// New boards go after the five there are, and the numbers of the old ones, and with them their
// advertisements, stay as they were.
TEST(ExportImport, AppendsAfterTheBoardsThereAre) {
    ScratchDir d;
    write_source_directory();
    const ImportResult r = import_text(
        "x.json", R"([{"name": "Newcomer", "page0_mask": 2, "Sysop": "Ann", "telnet": "nc.example",
                       "port": 2323, "password": "hunter2"}])");
    ASSERT_TRUE(r.errors.empty()) << joined(r.errors);
    // Record numbers start at 0, so the sixth board is record 5 and its advertisement must be
    // file0005.
    EXPECT_EQ(r.first_record, 5);
    Directory dir;
    ASSERT_EQ(directory_read("init", dir).status, LoadStatus::kOk);
    ASSERT_EQ(dir.records.size(), 6u);
    EXPECT_EQ(record_name(dir.records[5]), "Newcomer");
    // Its advertisement shows the fields a caller needs, under any of
    // their usual names, and never a password.
    const std::string ad = std::regex_replace(slurp("file0005"), std::regex("\x1b\\[[0-9;]*m"), "");
    // "telnet" in the list is shown as the address, and the port, a JSON number there, as text.
    // The captions are padded to one width, which the blanks in the expected strings include.
    for (const char* shown :
         {"Newcomer", "Sysop      Ann", "Address    nc.example", "Port       2323"})
        EXPECT_NE(ad.find(shown), std::string::npos) << shown;
    EXPECT_EQ(ad.find("hunter2"), std::string::npos);
}

// A table of faulty lists, each in a fresh folder. For each the message must give the file and the
// line, counted from 1 with the header and blank lines included, and the folder must stay without
// init or advertisement.
TEST(ExportImport, ErrorsNameTheLineAndNothingIsWritten) {
    // The ending of the name picks the reader, since import_text leaves the format to be detected.
    // The error is one full message; others may stand beside it.
    struct Row {
        const char* note;
        const char* name;
        const char* text;
        const char* error;
    } rows[] = {
        {"a character CP437 has not", "x.csv", "name\nFine\n北京 BBS\n",
         "x.csv:3: the name holds '北', which the PC's character set (CP437) has not"},
        {"a name too long", "x.csv", "name\nThis name is far too long to fit in a record\n",
         "x.csv:2: the name 'This name is far too long to fit in a record' is 44 characters "
         "long; at most 34 fit (--shorten cuts such names at a word boundary, --keep-going "
         "imports the other boards)"},
        {"a raw control code in a name", "x.csv", "name\n\"Tab\there\"\n",
         "x.csv:2: the name holds a control character (U+0009)"},
        {"a board without a name", "x.csv", "name,sysop\n,Ann\n",
         "x.csv:2: a board without a name"},
        {"a mask that is no number", "x.csv", "name,page0_mask\nOne,12abc\n",
         "x.csv:2: page0_mask '12abc' is not a whole number from 0 to 4294967295"},
        {"labels and masks that disagree", "x.csv",
         "name,categories,page0_mask,page1_mask\nOne,Files & shareware,2,0\n",
         "x.csv:2: the categories and the masks disagree; give only one of them"},
        {"a quote left open", "x.csv", "name\n\"One\nTwo\n",
         "x.csv:2: a quoted field is not closed properly"},
        {"more fields than the header", "x.csv", "name\nOne,Two\n",
         "x.csv:2: 2 fields, but the header names 1"},
        {"no name column", "x.csv", "title\nOne\n",
         "x.csv:1: the header row has no 'name' column (read as fields separated by commas)"},
        {"no name column, semicolons", "x.csv", "title;sysop\nOne;Ann\n",
         "x.csv:1: the header row has no 'name' column (read as fields separated by semicolons)"},
        {"broken JSON", "x.json", "[\n  {\"name\": \"One\"},\n  {\"name\": }\n]\n",
         "x.json:3: not valid JSON: syntax error while parsing value - unexpected '}'; expected "
         "'[', '{', or a literal"},
        {"a JSON field of the wrong type", "x.json",
         "[\n  {\"name\": \"One\"},\n\n  {\"name\": \"Two\", \"page1_mask\": -1}\n]",
         "x.json:4: page1_mask must be a whole number from 0 to 4294967295"},
        {"a JSON object, not an array", "x.json", "{\"name\": \"One\"}",
         "x.json:1: expected a JSON array of boards"},
        {"a SyncTERM line that is neither", "x.lst", "[One]\nAddress=a.example\njunk\n",
         "x.lst:3: expected 'Key=Value' or '[Board name]'"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        ScratchDir d;
        // The page files are needed by the case where labels and masks disagree: "Files &
        // shareware" is bit 1, while its page0_mask column says 2. Without the pages the label
        // would have no bits to compare.
        std::ofstream("select.0") << kSelect0;
        std::ofstream("select.1") << kSelect1;
        const ImportResult result = import_text(r.name, r.text);
        // The line feed after the expected text makes it match to the end of the message, so words
        // added after it would fail the test.
        EXPECT_NE(joined(result.errors).find(std::string(r.error) + "\n"), std::string::npos)
            << joined(result.errors);
        // Some of these lists also hold a good board, such as "Fine" before the faulty name. It
        // must not be imported either: without keep_going it is the whole list or nothing.
        EXPECT_EQ(result.added, 0);
        EXPECT_EQ(d.read("init"), "<missing>");
        EXPECT_EQ(d.read("file0000"), "<missing>");
    }
}

// The next record is number 5, so a file0005 lying there would silently become the new board's
// advertisement. The import stops before it changes init, and names the line of the board that
// would have got it.
TEST(ExportImport, RefusesToTakeOverAStrayAdvertisement) {
    ScratchDir d;
    write_source_directory();
    d.write("file0005", "someone else's");
    const std::string before = d.read("init");
    const ImportResult r = import_text("x.csv", "name\nNewcomer\n");
    EXPECT_EQ(joined(r.errors),
              "x.csv:2: file0005 is there already and would become this board's advertisement; "
              "move it away first\n");
    EXPECT_EQ(d.read("init"), before);
}

// The advertisements belong to records that exist only once init is saved. When that save fails
// they must be removed again, or they would block the next import as stray files.
TEST(ExportImport, AFailedSaveTakesBackTheAdvertisements) {
    ScratchDir d;
    // The hook is asked at the steps of saving init and gives 0 to go on or an errno to fail with.
    // Here the step named "rename" gets EIO, whose system text is the "Input/output error"
    // expected below.
    directory_save_step = [](const char* step) { return std::string(step) == "rename" ? EIO : 0; };
    const ImportResult r = import_text("x.csv", "name\nOne\nTwo\n");
    // The hook is global, so it is cleared before the first assertion: a failing ASSERT leaves the
    // test at once, and later tests would then find their saves failing too.
    directory_save_step = nullptr;
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0], "cannot save init: rename: Input/output error; nothing imported");
    EXPECT_EQ(d.read("init"), "<missing>");
    EXPECT_EQ(d.read("file0000"), "<missing>");
    EXPECT_EQ(d.read("file0001"), "<missing>");
}

// An advertisement named in the file is copied only when it is a regular
// file of its own beside it: never through a link to whatever it points at.
TEST(ExportImport, RefusesAnAdvertisementThatIsNoPlainFile) {
    // Each case builds its own "import" folder with an entry named "ad". The function is called
    // once the scratch folder is the current one, since its paths are relative.
    struct Row {
        const char* note;
        std::function<void()> make;
        const char* error;
    } rows[] = {
        {"a link to a file elsewhere",
         [] {
             // The link's target is taken from the folder the link lies in, so "../secret" is this
             // very file. Followed, it would be read without trouble and copied, so the refusal is
             // about the link and not about a broken target.
             std::ofstream("secret") << "root:x:0:0\n";
             fs::create_directory("import");
             fs::create_symlink("../secret", "import/ad");
         },
         "x.csv:3: advertisement 'ad' is refused: a symbolic link"},
        {"a link to a device",
         [] {
             // Reading this device never comes to an end, so an import that followed the link
             // would hang or fill the disk instead of failing.
             fs::create_directory("import");
             fs::create_symlink("/dev/zero", "import/ad");
         },
         "x.csv:3: advertisement 'ad' is refused: a symbolic link"},
        {"a folder",
         [] {
             fs::create_directory("import");
             fs::create_directory("import/ad");
         },
         "x.csv:3: advertisement 'ad' is refused: not a regular file"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        ScratchDir d;
        r.make();
        const ImportResult result =
            import_boards({"x.csv", "name,advertisement\nFine,\nLinked,ad\n", d.path + "/import"});
        EXPECT_EQ(joined(result.errors), std::string(r.error) + "\n");
        EXPECT_EQ(d.read("init"), "<missing>");
        EXPECT_EQ(d.read("file0000"), "<missing>");
        EXPECT_EQ(d.read("file0001"), "<missing>");
    }
}

// SyncTERM lists as they come: boards with no fields, names in the PC's
// own character set, long lines, no line end at the end, and where each
// board starts.
TEST(ExportImport, SynctermReaderTakesEveryBoardWithItsLine) {
    // Much longer than a line an INI reader with a fixed buffer would take. A line cut into pieces
    // would lose part of the comment or read its rest as a line of its own, and the line number of
    // the next board, 3, would be off.
    const std::string long_comment(5000, 'x');
    const std::string long_name(60, 'n');
    // The boards are listed with the line of their section, counting comments and blank lines.
    // Settings before the first section belong to no board and are passed over without an error,
    // and a semicolon inside a value starts no comment: "a ; b" stays whole.
    struct Row {
        const char* note;
        std::string text;
        std::vector<std::pair<int, std::string>> boards;  // line, name
        std::string comment_of_last;
    } rows[] = {
        {"a board without fields between two",
         "[One]\n[Two]\n\n[Three]\nAddress=a\n",
         {{1, "One"}, {2, "Two"}, {4, "Three"}},
         ""},
        {"settings before the first board and comments",
         "; list\nHidden=1\n# x\n [Caf\x82]\n",
         {{4, "Café"}},
         ""},
        {"a long line and no line end at the end",
         "[Long]\nComment=" + long_comment + "\n[Last]\nComment=a ; b",
         {{1, "Long"}, {3, "Last"}},
         "a ; b"},
        {"a section name longer than the parser keeps",
         "[" + long_name + "]",
         {{1, long_name}},
         ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        std::vector<RowError> errors;
        const std::vector<BoardRow> boards = import_syncterm_read(r.text, errors);
        // The text after << is put together only when the check fails, so errors[0] is not touched
        // while the list is empty.
        EXPECT_TRUE(errors.empty()) << errors[0].line << ": " << errors[0].message;
        // Must be an ASSERT: the loop below takes its index into both lists from this one size,
        // and back() needs at least one board.
        ASSERT_EQ(boards.size(), r.boards.size());
        for (size_t i = 0; i < boards.size(); i++) {
            EXPECT_EQ(boards[i].line, r.boards[i].first);
            EXPECT_EQ(boards[i].name, r.boards[i].second);
        }
        // Looked up with find because the boards are const and operator[] is not allowed on them;
        // a board without a comment counts as an empty one.
        const auto comment = boards.back().extra.find("comment");
        EXPECT_EQ(comment == boards.back().extra.end() ? "" : comment->second, r.comment_of_last);
    }
    std::vector<RowError> errors;
    import_syncterm_read("[One]\nAddress=a\n[Two\nPort=1\n", errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line, 3);
    EXPECT_EQ(errors[0].message, "a section line must end with ']'");
}

// A format given by the caller wins over the file's ending, the ending, in any case, over the
// content. Thus "[x]" in a .csv file is still CSV and "name" in a .JSON file still JSON.
TEST(ExportImport, FormatFromOptionExtensionOrContent) {
    struct Row {
        ImportFormat given;
        const char* path;
        const char* text;
        ImportFormat expected;
    } rows[] = {
        {ImportFormat::kCsv, "boards.json", "[]", ImportFormat::kCsv},
        {ImportFormat::kAuto, "boards.JSON", "name\n", ImportFormat::kJson},
        {ImportFormat::kAuto, "syncterm.lst", "", ImportFormat::kSyncterm},
        {ImportFormat::kAuto, "list.csv", "[x]", ImportFormat::kCsv},
        {ImportFormat::kAuto, "boards", "\n  [\n  {\"name\": \"x\"}]", ImportFormat::kJson},
        {ImportFormat::kAuto, "boards", "[]", ImportFormat::kJson},
        {ImportFormat::kAuto, "boards", "; my list\n[Board One]\n", ImportFormat::kSyncterm},
        {ImportFormat::kAuto, "boards", "name,sysop\n", ImportFormat::kCsv},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.path) + ": " + r.text);
        EXPECT_EQ(import_detect(r.given, r.path, r.text), r.expected);
    }
}

// A SyncTERM dialing directory: the advertisements made show how to call.
TEST(ExportImport, SynctermListMakesAdvertisementsThatShowTheAddress) {
    // Imports two boards and then opens the advertisements on the test console, so what is checked
    // is the screen a user would see and not just the bytes of the file.
    ScratchDir d;
    const ImportResult r = import_text("syncterm.lst",
                                       "[Harbour Light BBS]\n"
                                       "\tAddress=harbourlight.example.org\n"
                                       "\tPort=2323\n"
                                       "\tConnectionType=Telnet\n"
                                       "\tComment=Door games since 1991 \x1b[2J\n"
                                       "\tPassword=secret\n"
                                       "\n"
                                       "[Secure Shell Shack]\n"
                                       "\tAddress=shack.example.net\n"
                                       "\tConnectionType=SSH\n"
                                       "\tUsername=guest\n");
    ASSERT_TRUE(r.errors.empty()) << joined(r.errors);
    ASSERT_EQ(r.added, 2);
    Directory dir;
    ASSERT_EQ(directory_read("init", dir).status, LoadStatus::kOk);
    EXPECT_EQ(record_name(dir.records[1]), "Secure Shell Shack");

    // Open them as the program does, through the text path.
    struct Shown {
        // Each line must stand somewhere on the screen. In "1991  [2J" the first blank is the
        // list's own and the second replaces the escape character, so the comment cannot clear the
        // screen.
        const char* file;
        std::vector<std::string> lines;
    } ads[] = {
        {"file0000",
         {"Harbour Light BBS", "Address    harbourlight.example.org", "Port       2323",
          "Connect by Telnet", "About      Door games since 1991  [2J"}},
        {"file0001", {"Secure Shell Shack", "Address    shack.example.net", "Connect by SSH"}},
    };
    for (const Shown& ad : ads) {
        SCOPED_TRACE(ad.file);
        // A fresh console for each advertisement, so no text of the one before can satisfy a
        // search.
        test_console_start();
        ASSERT_TRUE(show_text_file(ad.file));
        std::string screen;
        // Collects all 25 rows of the screen, counted from 1, and turns the CP437 cells into UTF-8
        // so that the frame's characters can be searched as written here.
        for (int row = 1; row <= 25; row++) screen += cp437_to_utf8(con_row_text(row)) + "\n";
        for (const std::string& line : ad.lines)
            EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
        // Password and Username are valid SyncTERM keys, yet they must not reach the
        // advertisement; the comment and the address of the same board do.
        EXPECT_EQ(screen.find("secret"), std::string::npos);
        EXPECT_EQ(screen.find("guest"), std::string::npos);
        EXPECT_NE(screen.find("╔═"), std::string::npos);
        // The frame in light cyan on blue, the address in bright white.
        EXPECT_EQ(con_attr_at(1, 1), 0x1B);
        // In a text attribute the high digit is the background and the low one the letter: 0x1B is
        // blue with light cyan, 0x1F blue with bright white.
        EXPECT_EQ(con_attr_at(15, 5), 0x1F);
    }
}

// The contact data ride in the advertisements' SAUCE records: the export
// gives them back as columns and as a list a caller's terminal loads, and
// that list imports to the same boards again.
TEST(ExportImport, ContactDataGoBackOutAsColumnsAndAsASynctermList) {
    // Three boards go in by list and their contact data come out in all three formats, although
    // init itself stores just names and masks.
    ScratchDir d;
    const std::string list =
        "[Absinthe BBS]\n\tConnectionType=Telnet\n\tAddress=absinthe.example.org\n\tPort=1940\n"
        "\tComment=Amiga boards; \"demos\"\n\n"
        "[Shell Shack]\n\tConnectionType=ssh\n\tAddress=shack.example.net\n\n"
        "[Dial-up Den]\n\tConnectionType=Modem\n\tAddress=555-0100\n\n";
    // The list has "ssh" in small letters and a modem board with a phone number as its address;
    // the expected export below shows what becomes of each.
    const ImportResult r = import_text("syncterm.lst", list);
    ASSERT_TRUE(r.errors.empty()) << joined(r.errors);
    // A hand-made advertisement has no contact data to give.
    std::ofstream("file0002", std::ios::trunc) << "hand-made art\r\n";

    std::vector<BoardRow> rows;
    ASSERT_EQ(export_rows(rows), "");
    const std::string json = export_text(rows, ExportFormat::kJson);
    // In the JSON the contact fields come sorted by name, so the comment stands before the port;
    // the CSV has its fixed order of address, port, type, phone, comment.
    EXPECT_NE(json.find("\"advertisement\": \"file0000\",\n"
                        "    \"address\": \"absinthe.example.org\",\n"
                        "    \"comment\": \"Amiga boards; \\\"demos\\\"\",\n"
                        "    \"port\": \"1940\",\n"
                        "    \"type\": \"Telnet\"\n"),
              std::string::npos)
        << json;
    const std::string csv = export_text(rows, ExportFormat::kCsv);
    EXPECT_NE(csv.find(",file0000,absinthe.example.org,1940,Telnet,,\"Amiga boards; "
                       "\"\"demos\"\"\",,,,,,\r\n"),
              std::string::npos)
        << csv;
    // The board with the hand-made file keeps its row and the file's name, and the eleven contact
    // cells are empty.
    EXPECT_NE(csv.find(",file0002,,,,,,,,,,,\r\n"), std::string::npos) << csv;

    const std::string synced = export_text(rows, ExportFormat::kSyncterm);
    // A list for a terminal has a use only for boards it can call, so the third one, now without
    // an address, is missing. "ssh" has become "SSH", and a port that was not given stays out.
    EXPECT_EQ(synced,
              "[Absinthe BBS]\n\tConnectionType=Telnet\n\tAddress=absinthe.example.org\n"
              "\tPort=1940\n\tComment=Amiga boards; \"demos\"\n\n"
              "[Shell Shack]\n\tConnectionType=SSH\n\tAddress=shack.example.net\n\n");

    fs::create_directory("again");
    fs::current_path("again");
    ASSERT_TRUE(import_text("syncterm.lst", synced).errors.empty());
    std::vector<BoardRow> back;
    ASSERT_EQ(export_rows(back), "");
    // Importing the exported list and exporting again gives the same text, so the spelling and the
    // order of the keys settle after one pass.
    EXPECT_EQ(export_text(back, ExportFormat::kSyncterm), synced);
}

// Walks the text one character at a time; utf8_length gives 0 for a sequence that is not well
// formed. An empty text counts as valid.
bool valid_utf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        // The cast matters where char is signed: a byte such as 0xC3 would be negative, less than
        // 0x80, and pass as ASCII without being looked at.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            i++;
            continue;
        }
        const size_t n = utf8_length(std::string_view(text).substr(i));
        if (n == 0) return false;
        // Goes on by the whole sequence, so its continuation bytes are not taken for the start of
        // a character.
        i += n;
    }
    return true;
}

// The name and comment of the board exported from the folder we are in.
std::pair<std::string, std::string> exported_board() {
    std::vector<BoardRow> rows;
    // An EXPECT, since ASSERT needs a function that returns void. The next line makes up for it:
    // when there is not exactly one board it returns a text with the count, which no expected name
    // matches, and rows[0] is left alone.
    EXPECT_EQ(export_rows(rows), "");
    if (rows.size() != 1) return {"<" + std::to_string(rows.size()) + " boards>", ""};
    return {rows[0].name, rows[0].extra["comment"]};
}

// Accented letters go out in every format as the same UTF-8 they came in
// as, and come back from each unchanged: CP437's letters 0x80-0xFF are
// letters, in init and in the SAUCE comments alike.
TEST(ExportImport, AccentedNamesAndCommentsSurviveEveryFormat) {
    // Each of these characters exists in CP437, which init and the SAUCE comments need. Commas and
    // a semicolon in the comments test the quoting in CSV and the comment rule of the SyncTERM
    // list as well.
    const struct {
        const char* name;
        const char* comment;
    } rows[] = {
        {"École Ü BBS", "Café Über"},
        {"Ça Va Ñoño", "Äpfel, Öl und Übermut; straße"},
        {"Ångström £ ¥ ₧ ƒ", "naïve façade Æsir ½ ¼ ¡ « » ¿"},
        {"Crème brûlée", "É è ê ë à â ä ç î ï ô ö ù û ü ÿ Ç Å Ä Ö Ü"},
        {"Box ╔═╗ ░▒▓ ☺", "Ü first, then ö, and £ last"},
    };
    const struct {
        ExportFormat format;
        const char* file;
    } formats[] = {{ExportFormat::kCsv, "boards.csv"},
                   {ExportFormat::kJson, "boards.json"},
                   {ExportFormat::kSyncterm, "syncterm.lst"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ScratchDir d;
        // csv_line does the quoting, so a comment such as the one with "Äpfel, Öl" stays one
        // field.
        const std::string csv = csv_line({"name", "address", "comment"}) +
                                csv_line({r.name, "bbs.example.org", r.comment});
        ASSERT_TRUE(import_text("boards.csv", csv).errors.empty());
        // First through the import alone: if the accents were lost here, the checks of the three
        // formats below would tell nothing about the export.
        EXPECT_EQ(exported_board(), std::make_pair(std::string(r.name), std::string(r.comment)));
        std::vector<BoardRow> out;
        ASSERT_EQ(export_rows(out), "");
        for (const auto& f : formats) {
            SCOPED_TRACE(f.file);
            const std::string text = export_text(out, f.format);
            EXPECT_TRUE(valid_utf8(text)) << text;
            EXPECT_NE(text.find(r.name), std::string::npos) << text;
            EXPECT_NE(text.find(r.comment), std::string::npos) << text;
            // Each format is imported into a folder of its own, named after the file, so the
            // import starts without an init and must report one added board.
            const std::string folder = d.path + "/" + f.file + ".d";
            fs::create_directory(folder);
            fs::current_path(folder);
            const ImportResult back = import_text(f.file, text);
            EXPECT_TRUE(back.errors.empty()) << joined(back.errors);
            EXPECT_EQ(back.added, 1);
            EXPECT_EQ(exported_board(),
                      std::make_pair(std::string(r.name), std::string(r.comment)));
            fs::current_path(d.path);
        }
    }
}

// The board of the issue, through csv, then syncterm, then csv again.
TEST(ExportImport, CsvToSynctermToCsvKeepsTheAccents) {
    // Goes through the folders "lst" and "csv" inside one another, and each import starts in an
    // empty one, so the data can come from the text alone.
    ScratchDir d;
    const std::string csv = "name,address,comment\r\nÉcole Ü BBS,ecole.example.org,Café Über\r\n";
    ASSERT_TRUE(import_text("boards.csv", csv).errors.empty());
    std::vector<BoardRow> rows;
    ASSERT_EQ(export_rows(rows), "");
    const std::string lst = export_text(rows, ExportFormat::kSyncterm);
    // The CSV gave no type. A board with an address but no type goes out as Telnet, which is then
    // part of its data and shows in the type column of the second CSV; the missing port stays
    // missing.
    EXPECT_EQ(lst,
              "[École Ü BBS]\n\tConnectionType=Telnet\n\tAddress=ecole.example.org\n"
              "\tComment=Café Über\n\n");
    fs::create_directory("lst");
    fs::current_path("lst");
    ASSERT_TRUE(import_text("syncterm.lst", lst).errors.empty());
    ASSERT_EQ(export_rows(rows), "");
    const std::string again = export_text(rows, ExportFormat::kCsv);
    EXPECT_NE(again.find("\r\n0,École Ü BBS,"), std::string::npos) << again;
    EXPECT_NE(again.find(",ecole.example.org,,Telnet,,Café Über,"), std::string::npos) << again;
    fs::create_directory("csv");
    fs::current_path("csv");
    ASSERT_TRUE(import_text("boards.csv", again).errors.empty());
    EXPECT_EQ(exported_board(),
              std::make_pair(std::string("École Ü BBS"), std::string("Café Über")));
}

// No cell of the CSV export starts as a spreadsheet's formula, whether the
// value came in through an import or sits in a hand-made advertisement's
// SAUCE record; an import of that CSV gives each value back.
TEST(ExportImport, CsvExportWritesNoFormula) {
    // Values that start with =, +, - or @ enter in two ways: boards 0 and 1 through an import,
    // board 2 through an advertisement written by hand. All are exported, checked and imported
    // again.
    ScratchDir d;
    const std::string csv =
        "name,address,port,phone,comment\n"
        "=1+2 BBS,+evil.example.org,-23,@555-0100,\"=HYPERLINK(\"\"http://x\"\")\"\n"
        "'Til Dawn,'Tis.example.org,23,,''=x\n";
    // In the last row of the list, the apostrophe of "'Til Dawn" stands before a letter and is
    // part of the name, while in "''=x" one of the two is a guard and is taken off, leaving "'=x".
    const ImportResult in = import_text("boards.csv", csv);
    ASSERT_TRUE(in.errors.empty()) << joined(in.errors);
    Sauce sauce;
    sauce.title = "Hand made";
    // Contact data sit in the SAUCE comments as Key=Value lines; "Description" comes out in the
    // comment column.
    sauce.comments = {"Address=@hand.example.org", "Description=-cmd|' /C calc'!A0"};
    // The imported boards are records 0 and 1, so the board added below becomes record 2 and this
    // is its file. The trailer must come last, since a SAUCE record is looked for at the end of a
    // file.
    std::ofstream("file0002", std::ios::binary) << "art\r\n" + sauce_trailer(sauce);
    Directory dir;
    ASSERT_NE(directory_read("init", dir).status, LoadStatus::kMissing);
    BbsRecord hand;
    record_set_name(hand, "Hand made");
    dir.records.push_back(hand);
    ASSERT_EQ(directory_write("init", dir), "");

    std::vector<BoardRow> rows;
    ASSERT_EQ(export_rows(rows), "");
    const std::string out = export_text(rows, ExportFormat::kCsv);
    // A cell starts after a line end or a comma, quoted or not.
    EXPECT_FALSE(std::regex_search(out, std::regex("(^|\n|,)\"?[=+@-]"))) << out;
    // Guarded cells are also put in quotes, even when they hold no comma, and the character class
    // of the search above covers both ways a cell can begin.
    EXPECT_NE(out.find("\"'=1+2 BBS\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"'-cmd|' /C calc'!A0\""), std::string::npos) << out;

    fs::create_directory("again");
    fs::current_path("again");
    ASSERT_TRUE(import_text("boards.csv", out).errors.empty());
    std::vector<BoardRow> back;
    ASSERT_EQ(export_rows(back), "");
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].name, "=1+2 BBS");
    EXPECT_EQ(back[0].extra["address"], "+evil.example.org");
    // A port of "-23" is guarded like any other cell, since a leading minus is enough for a
    // spreadsheet, and comes back without the apostrophe.
    EXPECT_EQ(back[0].extra["port"], "-23");
    EXPECT_EQ(back[0].extra["phone"], "@555-0100");
    EXPECT_EQ(back[0].extra["comment"], "=HYPERLINK(\"http://x\")");
    EXPECT_EQ(back[1].name, "'Til Dawn");
    EXPECT_EQ(back[1].extra["address"], "'Tis.example.org");
    EXPECT_EQ(back[1].extra["comment"], "'=x");  // the file's own guard came off
    EXPECT_EQ(back[2].extra["comment"], "-cmd|' /C calc'!A0");
}

// A cell, line or string past kImportFieldMax makes its board an error,
// never a board; so does every board past kImportBoardsMax. The boards
// around them are read as ever, and with --keep-going imported.
TEST(ExportImport, OverlongFieldsAndTooManyBoardsAreErrors) {
    // One byte past the limit, beside a field 100 bytes under it that must still be read. The pair
    // shows that the limit applies to a single field and not to the sum of what was read so far.
    const std::string huge(kImportFieldMax + 1, 'x');
    const std::string fits(kImportFieldMax - 100, 'y');
    std::string many_csv = "name\n", many_lst, many_json = "[";
    // With <= the loop writes one board more than the limit allows, so exactly one error is due.
    // Each board has a line of its own in all three texts, which makes the line of the surplus one
    // easy to work out.
    for (size_t i = 0; i <= kImportBoardsMax; i++) {
        many_csv += "b" + std::to_string(i) + "\n";
        many_lst += "[b" + std::to_string(i) + "]\n";
        many_json += std::string(i ? ",\n" : "") + "{\"name\": \"b" + std::to_string(i) + "\"}";
    }
    many_json += "]\n";
    // The limit is 32767, so the surplus board is number 32768. In JSON and the SyncTERM list that
    // is also its line, as the opening bracket shares a line with the first board; the CSV has a
    // header and needs one more.
    const int past = static_cast<int>(kImportBoardsMax) + 1;  // the line of the board past them
    const int all = static_cast<int>(kImportBoardsMax);
    const std::string too_long = "longer than 1 MiB", too_many = "more than 32767 boards";
    const struct {
        const char* file;
        std::string text;
        int line;             // of the one error
        std::string message;  // a piece of it
        int read;             // rows that are boards
    } rows[] = {
        {"boards.csv", "name,comment\nBefore,ok\nHuge," + huge + "\nAfter," + fits + "\n", 3,
         too_long, 2},
        {"boards.csv", "name,comment\nBefore,ok\n\"Huge\",\"a\n" + huge + "\"\nAfter,ok\n", 3,
         too_long, 2},
        {"syncterm.lst",
         "[Before]\nAddress=a.example.org\n[Huge]\nAddress=b.example.org\nComment=" + huge +
             "\n[After]\nComment=" + fits + "\n",
         5, too_long, 2},
        {"syncterm.lst", "[Before]\n[Huge " + huge + "]\n[After]\n", 2, too_long, 2},
        {"boards.json",
         "[{\"name\": \"Before\"},\n {\"name\": \"Huge\", \"comment\": \"" + huge +
             "\"},\n {\"name\": \"After\", \"comment\": \"" + fits + "\"}]\n",
         2, too_long, 2},
        {"boards.csv", many_csv, past + 1, too_many, all},
        {"syncterm.lst", many_lst, past, too_many, all},
        {"boards.json", many_json, past, too_many, all},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.file) + " line " + std::to_string(r.line));
        std::vector<RowError> errors;
        std::vector<BoardRow> read;
        // Calls the readers directly so that all boards read before and after the fault can be
        // counted; import_boards would write none of them without keep_going.
        switch (import_detect(ImportFormat::kAuto, r.file, r.text)) {
            case ImportFormat::kJson: read = json_read_boards(r.text, errors); break;
            case ImportFormat::kSyncterm: read = import_syncterm_read(r.text, errors); break;
            default: read = import_csv_read(r.text, errors); break;
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].line, r.line);
        EXPECT_NE(errors[0].message.find(r.message), std::string::npos) << errors[0].message;
        EXPECT_EQ(static_cast<int>(read.size()), r.read);
        // The board with the overlong field must be missing as a whole; half a board, with a name
        // but without its comment, would be imported as if nothing were wrong.
        for (const BoardRow& b : read) EXPECT_NE(b.name.substr(0, 4), "Huge");
    }
    // What --keep-going makes of one.
    ScratchDir d;
    // The first case again, now through the whole import: "Before" and "After" are added, and the
    // faulty one is reported with its line.
    ImportSource source{"boards.csv", rows[0].text, d.path, ImportFormat::kAuto};
    source.keep_going = true;
    const ImportResult r = import_boards(source);
    EXPECT_EQ(r.added, 2);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0], "boards.csv:3: " + board_too_long("a cell"));
}

// Every file of the folder, the lock file too, with its bytes and when it was
// last written.
std::map<std::string, std::pair<std::string, fs::file_time_type>> folder_state() {
    // A map sorts by file name, so two snapshots compare equal whatever order the folder lists its
    // files in. The time of the last write gives away a file rewritten with the same bytes.
    std::map<std::string, std::pair<std::string, fs::file_time_type>> out;
    for (const auto& e : fs::directory_iterator("."))
        out[e.path().filename().string()] = {slurp(e.path().string()), e.last_write_time()};
    return out;
}

// Imports a list over whatever boards the current folder already has. Boards are matched by name,
// so the file's name may differ from one call to the next.
ImportResult reimport(const std::string& name, const std::string& text, bool prune = false,
                      bool dry_run = false) {
    ImportSource source{name, text, fs::current_path().string(), ImportFormat::kAuto};
    source.prune = prune;
    source.dry_run = dry_run;
    return import_boards(source);
}

const char* const kThisMonth =
    "name,page0_mask,page1_mask,address,port\n"
    "Absinthe BBS,1,0,absinthe.example.org,1940\n"
    "Harbour Light,2,0,harbour.example.org,23\n"
    "Gone Soon,0,0,gone.example.org,23\n"
    "Dial-up Den,0,0,den.example.org,2323\n";

// Next month: one port changed, one board new, one gone, and a board that
// now comes without categories keeps its own.
const char* const kNextMonth =
    "name,page0_mask,page1_mask,address,port\n"
    "absinthe bbs,4,0,absinthe.example.org,1941\n"
    "Harbour Light,0,0,harbour.example.org,23\n"
    "Dial-up Den,0,0,den.example.org,2323\n"
    "Newcomer,8,0,new.example.org,23\n";

TEST(Reimport, TheSameFileAgainChangesNoFileAndADryRunNothing) {
    ScratchDir d;
    ASSERT_TRUE(reimport("guide.csv", kThisMonth).errors.empty());
    const auto before = folder_state();
    // Prune is on here too: as the list names every board, there is nothing to delete, and even
    // then no file may be touched.
    const ImportResult again = reimport("guide.csv", kThisMonth, true);
    ASSERT_TRUE(again.errors.empty()) << joined(again.errors);
    EXPECT_EQ(again.unchanged, 4);
    EXPECT_EQ(again.added + again.updated, 0);
    EXPECT_TRUE(again.gone.empty());
    EXPECT_FALSE(again.changed);
    EXPECT_TRUE(folder_state() == before);

    // A dry run of next month's file says what would be done, and neither
    // takes the lock file nor leaves a record.
    fs::remove(".dialboard.lock");
    const auto unlocked = folder_state();
    // Absinthe is updated, Newcomer added, and Harbour Light and Dial-up Den are unchanged: masks
    // of 0 and 0 for a board that already has categories do not clear them.
    const ImportResult dry = reimport("guide.csv", kNextMonth, true, true);
    ASSERT_TRUE(dry.errors.empty()) << joined(dry.errors);
    EXPECT_EQ(dry.added, 1);
    EXPECT_EQ(dry.updated, 1);
    EXPECT_EQ(dry.unchanged, 2);
    EXPECT_EQ(dry.gone, std::vector<std::string>{"Gone Soon"});
    // In a dry run the counts and pruned say what would happen; changed tells whether anything
    // did, and stays false.
    EXPECT_TRUE(dry.pruned);
    EXPECT_FALSE(dry.changed);
    EXPECT_TRUE(folder_state() == unlocked);
}

// The hardest mix in one run: a board updated, one deleted from the middle and one appended, which
// shifts the numbers of the later boards. Each advertisement must move along with its record.
TEST(Reimport, NextMonthUpdatesAddsAndPrunesWithTheAdvertisementsInLine) {
    ScratchDir d;
    ASSERT_TRUE(reimport("guide.csv", kThisMonth).errors.empty());
    // file0003 belongs to Dial-up Den. Replacing it with plain text takes away the mark of a made
    // advertisement, so the import may move it but not rewrite it.
    d.write("file0003", "hand-made art of the den\r\n");
    const std::string harbour = d.read("file0001");

    const ImportResult r = reimport("guide.csv", kNextMonth, true);
    ASSERT_TRUE(r.errors.empty()) << joined(r.errors);
    // Problems are kept apart from errors: an import can report no fault in the list and still
    // have something it could not do.
    EXPECT_TRUE(r.problems.empty()) << r.problems[0];
    EXPECT_EQ(r.added, 1);
    // The deletion of record 2 moves Dial-up Den from 3 to 2, so the new board, first placed after
    // the old ones, ends up as 3.
    EXPECT_EQ(r.first_record, 3);  // where it is once the gone board is deleted
    EXPECT_EQ(r.updated, 1);       // Absinthe's port and categories
    EXPECT_EQ(r.unchanged, 2);     // Harbour Light keeps its categories
    EXPECT_EQ(r.rewritten, 1);
    EXPECT_EQ(r.gone, std::vector<std::string>{"Gone Soon"});
    EXPECT_TRUE(r.pruned);
    // The hand-made advertisement stays; it carries no contact data, so
    // the file's are other than its own.
    EXPECT_EQ(joined(r.notes),
              "guide.csv:4: note: file0003 was not made by Dialboard and is kept as it is, "
              "though the file gives other contact data for the board\n");

    // "Absinthe BBS" keeps the spelling it had in init although the new list writes it in small
    // letters; just its mask goes from 1 to 4. Harbour Light still has 2.
    EXPECT_EQ(d.read("init"), init_count_bytes(4) + init_record_bytes("Absinthe BBS", 4) +
                                  init_record_bytes("Harbour Light", 2) +
                                  init_record_bytes("Dial-up Den") +
                                  init_record_bytes("Newcomer", 8));
    // Each board's advertisement under its number: the gone one's set aside.
    std::vector<BoardRow> rows;
    ASSERT_EQ(export_rows(rows), "");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].extra["port"], "1941");
    // Harbour Light stands before the deleted board, so its number and its file stay, byte for
    // byte.
    EXPECT_EQ(d.read("file0001"), harbour);
    // The hand-made file has followed its board from 0003 to 0002. Left in place, it would now be
    // shown for Newcomer.
    EXPECT_EQ(d.read("file0002"), "hand-made art of the den\r\n");
    EXPECT_EQ(rows[3].extra["address"], "new.example.org");
    // The deleted board's advertisement is renamed and not erased, and the new name keeps the
    // number the board had.
    EXPECT_NE(d.read("file0002.deleted").find("gone.example.org"), std::string::npos);
    // Four boards use the numbers 0 to 3. A leftover file0004, where Newcomer stood before the
    // deletion, would be a stray that stops the next import.
    EXPECT_EQ(d.read("file0004"), "<missing>");
    // The records that an import and a deletion keep while they run must be gone once both are
    // done.
    for (const char* record : {".dialboard.import", ".dialboard.delete"})
        EXPECT_EQ(d.read(record), "<missing>");
}

// --keep-going never makes a file of faults a success, and --prune never
// takes a board whose row was left out for gone.
// An import that fails leaves the folder as it found it: no lock file made
// for it, no init, no advertisement; a lock file that was there stays.
TEST(Reimport, AFailedImportLeavesNoNewFile) {
    // The cases fail at different points, in the first one even before there is a directory.
    // with_init says whether the folder holds one beforehand.
    const struct {
        const char* note;
        bool with_init;
        const char* text;
    } rows[] = {
        {"a fault of the file, no directory yet", false, "name,page0_mask\nOne,x\n"},
        {"a fault of a row", true, "name,page0_mask\nOne,1\nTwo,x\n"},
        {"a name too long", true, "name\nA name far longer than thirty-four characters\n"},
        {"nothing in it", true, "name\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        ScratchDir d;
        if (r.with_init) {
            Directory dir;
            dir.records.resize(1);
            ASSERT_EQ(directory_write("init", dir), "");
        }
        // Taken after init is written, so the comparison covers its bytes and its time as well as
        // any file that was added.
        const auto before = folder_state();
        const ImportResult failed = reimport("guide.csv", r.text);
        EXPECT_FALSE(failed.changed);
        EXPECT_TRUE(folder_state() == before);
        EXPECT_EQ(d.read(".dialboard.lock"), "<missing>");
    }
    ScratchDir d;
    ASSERT_TRUE(reimport("guide.csv", kThisMonth).errors.empty());
    // The second half needs a lock file that was there before the failing import; a successful one
    // leaves it, and this line makes sure of that.
    EXPECT_NE(d.read(".dialboard.lock"), "<missing>");
    EXPECT_FALSE(reimport("guide.csv", "name,page0_mask\nOne,x\n").errors.empty());
    EXPECT_NE(d.read(".dialboard.lock"), "<missing>");
}

// A row left out may be a board that is still in the list, so its absence among the good rows says
// nothing about whether the board is gone. A prune with any row left out therefore deletes nothing
// at all.
TEST(Reimport, RowsLeftOutStopThePruneAndAllRowsBadWriteNothing) {
    ScratchDir d;
    ASSERT_TRUE(reimport("guide.csv", kThisMonth).errors.empty());
    const auto before = folder_state();
    // Three of the four masks are no whole numbers from 0 up: "x", "-1" and "1.5". Harbour Light's
    // empty cell is no fault and means no mask was given, so that board counts as unchanged.
    ImportSource source{"next.csv",
                        "name,page0_mask\nAbsinthe BBS,x\nHarbour Light,\nGone Soon,-1\n"
                        "Dial-up Den,1.5\n",
                        d.path, ImportFormat::kAuto};
    source.keep_going = true;
    source.prune = true;
    const ImportResult bad = import_boards(source);
    EXPECT_EQ(bad.errors.size(), 3u) << joined(bad.errors);
    EXPECT_EQ(bad.unchanged, 1);
    EXPECT_FALSE(bad.changed);
    EXPECT_FALSE(bad.pruned);
    // The refused prune is a problem and not a fourth error, since no line of the list is to blame
    // for it.
    EXPECT_EQ(bad.problems,
              std::vector<std::string>{"--prune deletes nothing when rows are left out"});
    EXPECT_TRUE(folder_state() == before);

    // Keep_going is still on, but with every row at fault there is nothing left to import and the
    // folder must stay as it is.
    source.text = "name,page0_mask\nOne,x\nTwo,y\n";
    source.prune = false;
    const ImportResult all_bad = import_boards(source);
    EXPECT_EQ(all_bad.errors.size(), 2u);
    EXPECT_EQ(all_bad.added + all_bad.updated + all_bad.unchanged, 0);
    EXPECT_TRUE(folder_state() == before);
}

// The lists of the fixtures: a public telnet BBS guide's syncterm.lst
// and CSV (with its Tags column), and a FidoNet nodelist, written by hand.
std::string list_fixture(const std::string& name) {
    // The path starts from the source folder given at build time, so it holds whatever the current
    // folder is. A misspelt name would give an empty text, not an error.
    return slurp(std::string(DIALBOARD_SOURCE_DIR) + "/testdata/lists/" + name);
}

// The sample's pages and dialboard.conf (with its [categories]) beside init.
void sample_pages() {
    // copy_file throws when the target exists, so this can be called once in a folder. It must run
    // before an import that is to match labels, and before an export that is to show them.
    for (const char* name : {"select.0", "select.1", "dialboard.conf"})
        fs::copy_file(std::string(DIALBOARD_SOURCE_DIR) + "/sample/" + name, name);
}

// The names in record order, turned into UTF-8 to compare with literals in this file. Without an
// init the list is empty, which the failing cases below expect.
std::vector<std::string> board_names() {
    Directory dir;
    directory_read("init", dir);
    std::vector<std::string> names;
    for (const BbsRecord& r : dir.records) names.push_back(cp437_to_utf8(record_name(r)));
    return names;
}

// A name is what the file has: a section's from its first '[' to its last
// ']', without the blanks around it, in every format.
TEST(GuideImport, NamesAsTheFileHasThem) {
    // An empty errors text stands for a list taken whole. In the last case both rows are the same
    // board once blanks and case are set aside; the error is given on the second row and points
    // back to the first.
    struct Case {
        const char* note;
        const char* file;
        std::string text;
        std::vector<std::string> names;
        std::string errors;
    } cases[] = {
        {"a ']' inside a section's name",
         "x.lst",
         "[Wrong Number ][ BBS]\nAddress=a.example.org\n[[Bracketed]]\n",
         {"Wrong Number ][ BBS", "[Bracketed]"},
         ""},
        {"blanks around a section's name",
         "x.lst",
         "[  Spaced Out  ]\n[\tTabbed ]\n",
         {"Spaced Out", "Tabbed"},
         ""},
        {"blanks around a CSV name", "x.csv", "name\n\"  Spaced Out \"\n", {"Spaced Out"}, ""},
        {"blanks around a JSON name",
         "x.json",
         R"([{"name": " Spaced Out\t"}])",
         {"Spaced Out"},
         ""},
        {"a name given with and without blanks",
         "x.csv",
         "name\nSpaced Out\n\" spaced out \"\n",
         {},
         "x.csv:3: the name is on line 2 already; a board is given once\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        ScratchDir d;
        const ImportResult r = import_text(c.file, c.text);
        EXPECT_EQ(joined(r.errors), c.errors);
        EXPECT_EQ(board_names(), c.names);
    }
    // The same board from a list with blanks around its name and from one
    // without: updated, never added.
    ScratchDir d;
    ASSERT_TRUE(import_text("x.lst", "[ Spaced Out ]\nAddress=a.example.org\n").errors.empty());
    // A different address, so the match by name must lead to an update; a name kept with its
    // blanks would have made a second board.
    const ImportResult again = import_text("x.csv", "name,address\nSpaced Out,b.example.org\n");
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(again.updated, 1);
    // The syncterm.lst export gives such a name back as it is.
    ASSERT_TRUE(
        import_text("y.lst", "[Wrong Number ][ BBS]\nAddress=w.example.org\n").errors.empty());
    std::vector<BoardRow> rows;
    ASSERT_EQ(export_rows(rows), "");
    const std::string list = export_text(rows, ExportFormat::kSyncterm);
    EXPECT_NE(list.find("[Wrong Number ][ BBS]\n"), std::string::npos) << list;
    std::vector<RowError> errors;
    // The board was added last, so it is the last one in the list. Reading it back must stop at
    // the last ']' of the line, not at the first.
    EXPECT_EQ(import_syncterm_read(list, errors).back().name, "Wrong Number ][ BBS");
}

// The guide's syncterm.lst, then its CSV, then its syncterm.lst again with
// --prune: every board once, "Wrong Number ][ BBS" among them.
TEST(GuideImport, TheGuidesListsInTurnKeepEveryBoardOnce) {
    // The two lists describe the same seven boards with different fields. Imported in turn they
    // must neither double a board nor undo each other's data.
    ScratchDir d;
    sample_pages();
    const ImportResult first = import_text("syncterm.lst", list_fixture("syncterm.lst"));
    ASSERT_TRUE(first.errors.empty()) << joined(first.errors);
    EXPECT_EQ(first.added, 7);
    const ImportResult csv = import_text("bbslist.csv", list_fixture("bbslist.csv"));
    ASSERT_TRUE(csv.errors.empty()) << joined(csv.errors);
    EXPECT_EQ(csv.added, 0);
    // The CSV knows fields that the SyncTERM list lacks, such as the sysop, so each of the seven
    // boards is updated once.
    EXPECT_EQ(csv.updated, 7);
    ImportSource again{"syncterm.lst", list_fixture("syncterm.lst"), d.path, ImportFormat::kAuto};
    again.prune = true;
    const ImportResult pruned = import_boards(again);
    ASSERT_TRUE(pruned.errors.empty()) << joined(pruned.errors);
    EXPECT_EQ(pruned.added, 0);
    EXPECT_TRUE(pruned.gone.empty());
    const std::vector<std::string> names = board_names();
    EXPECT_EQ(names.size(), 7u);
    EXPECT_EQ(names[0], "Wrong Number ][ BBS");
    // Nothing the CSV told is lost to the list that tells less, and the
    // two lists no longer change a board.
    std::vector<BoardRow> rows;
    ASSERT_EQ(export_rows(rows), "");
    // The SyncTERM list was imported after the CSV and gives no sysop. A field missing from a list
    // is left as it is and not cleared.
    EXPECT_EQ(rows[1].extra["sysop"], "Ann Absinthe");
    EXPECT_EQ(rows[1].extra["type"], "Telnet");
    // Stated as unchanged and not just as not added: if one list still altered what the other had
    // written, every monthly import would rewrite all advertisements.
    EXPECT_EQ(import_text("bbslist.csv", list_fixture("bbslist.csv")).unchanged, 7);
    EXPECT_EQ(import_text("syncterm.lst", list_fixture("syncterm.lst")).unchanged, 7);
}

// The bytes of an advertisement without the date its SAUCE record carries
// (a test may run across midnight).
std::string undated(std::string ad) {
    // A SAUCE record is the last 128 bytes of a file, and its date takes 8 bytes after the
    // identifier, version, title, author and group: 5 + 2 + 35 + 20 + 20 = 82. Overwriting keeps
    // the length the same; anything shorter than a record comes back as it is.
    if (ad.size() >= 128) ad.replace(ad.size() - 128 + 82, 8, 8, '-');
    return ad;
}

// Every description comes back whole from the export; and import, export,
// import into an empty folder gives the same init, advertisements and
// export.
TEST(GuideImport, DescriptionsComeBackWholeAndTheRoundTripIsExact) {
    // "first" takes the guide's CSV, "second" takes the JSON exported from there, and "elsewhere"
    // stays empty to stand for a folder without advertisements.
    ScratchDir d;
    for (const char* folder : {"first", "second", "elsewhere"}) fs::create_directory(folder);
    fs::current_path(d.path + "/first");
    sample_pages();
    ASSERT_TRUE(import_text("bbslist.csv", list_fixture("bbslist.csv")).errors.empty());
    std::vector<BoardRow> rows;
    ASSERT_EQ(export_rows(rows), "");
    std::vector<RowError> errors;
    // Reads the CSV a second time with the reader alone, to have the fields as the file gives
    // them. The import calls the "description" column "comment", so the two keys differ below.
    const std::vector<BoardRow> guide = import_csv_read(list_fixture("bbslist.csv"), errors);
    ASSERT_EQ(rows.size(), guide.size());
    for (size_t i = 0; i < rows.size(); i++) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(rows[i].extra["comment"], guide[i].extra.at("description"));
        EXPECT_EQ(rows[i].extra["software"], guide[i].extra.at("software"));
    }
    const std::string json = export_text(rows, ExportFormat::kJson);
    EXPECT_NE(json.find("\"comment\": \"Door games every night: LORD, TradeWars 2002"),
              std::string::npos);

    // Into an empty folder, from an export that lies elsewhere: the
    // advertisements are made again from the exported fields.
    fs::current_path(d.path + "/second");
    // The JSON names an advertisement for each board, but none lies in "elsewhere". That is no
    // error: all seven are made anew from the contact fields.
    const ImportResult r = import_boards({"boards.json", json, d.path + "/elsewhere"});
    ASSERT_TRUE(r.errors.empty()) << joined(r.errors);
    EXPECT_EQ(r.made, 7);
    EXPECT_EQ(slurp("init"), slurp(d.path + "/first/init"));
    for (int i = 0; i < 7; i++) {
        const std::string file = advertisement_file(i);
        SCOPED_TRACE(file);
        // Made again from the exported fields, an advertisement must equal the first one but for
        // the date, so no field may be lost or reworded on the way.
        EXPECT_EQ(undated(slurp(file)), undated(slurp(d.path + "/first/" + file)));
    }
    // Copied only now, so the import above had to rely on the masks. The export needs the pages to
    // show the same labels as the first one did.
    sample_pages();
    std::vector<BoardRow> again;
    ASSERT_EQ(export_rows(again), "");
    EXPECT_EQ(export_text(again, ExportFormat::kJson), json);
    EXPECT_EQ(export_text(again, ExportFormat::kCsv), export_text(rows, ExportFormat::kCsv));
}

// The guide's Tags: its Amiga boards filed under Amiga, through the
// sample's pages and [categories]; a tag that matches nothing is one note.
TEST(GuideImport, TagsFileTheBoardsUnderTheSamplesCategories) {
    // Tags are words of the guide's own. Some match a category of the sample's pages or a line in
    // its [categories], and the others must neither stop the import nor flood its notes.
    ScratchDir d;
    sample_pages();
    const ImportResult r = import_text("bbslist.csv", list_fixture("bbslist.csv"));
    ASSERT_TRUE(r.errors.empty()) << joined(r.errors);
    // One note for a tag however many boards carry it, with the count and the line of the first of
    // them, in the order in which the tags turn up.
    EXPECT_EQ(joined(r.notes),
              "bbslist.csv:2: note: 7 boards are tagged 'bbs', which matches no category; map it "
              "in dialboard.conf's [categories]\n"
              "bbslist.csv:2: note: 7 boards are tagged 'telnet', which matches no category; map "
              "it in dialboard.conf's [categories]\n"
              "bbslist.csv:7: note: 1 board is tagged 'knitting', which matches no category; map "
              "it in dialboard.conf's [categories]\n"
              "bbslist.csv:8: note: 1 board is tagged 'enigma', which matches no category; map it "
              "in dialboard.conf's [categories]\n");
    std::vector<BoardRow> rows;
    ASSERT_EQ(export_rows(rows), "");
    std::map<std::string, std::vector<std::string>> filed;
    // Keyed by name, so the checks below do not depend on the order of the boards in the guide.
    for (const BoardRow& row : rows) filed[row.name] = row.categories;
    using Labels = std::vector<std::string>;
    EXPECT_EQ(filed["Absinthe BBS"], (Labels{"ANSI art groups", "Amiga"}));
    EXPECT_EQ(filed["Amiga Junction"], (Labels{"FidoNet echomail", "Amiga"}));
    EXPECT_EQ(filed["Commodore Corner"], Labels{"Commodore 64/128"});
    EXPECT_EQ(filed["Wrong Number ][ BBS"], Labels{"Apple II"});
    EXPECT_EQ(filed["Harbour Light"],
              (Labels{"Files & shareware", "Online games & doors", "ANSI art groups"}));
    EXPECT_EQ(filed["The Quiet Room"], Labels{"Writing & fiction"});
    // A board with none but unmatched tags is imported without a category.
    EXPECT_EQ(filed["Level 29"], Labels{});

    // A label that holds a comma is still one label; semicolons divide too.
    ScratchDir e;
    sample_pages();
    // The cell is first divided at semicolons. "Family friendly, kids welcome" is a label as a
    // whole and stays one; "amiga,doors" is none, so its comma divides it into two tags.
    const ImportResult one = import_text(
        "t.csv", "name,tags\nKids Place,\"Family friendly, kids welcome; amiga,doors\"\n");
    ASSERT_TRUE(one.errors.empty()) << joined(one.errors);
    EXPECT_EQ(joined(one.notes), "");
    ASSERT_EQ(export_rows(rows), "");
    // The labels stand in the order of the pages, not of the tags. The vector still held the seven
    // boards of the guide, so this also relies on export_rows replacing its contents.
    EXPECT_EQ(rows[0].categories,
              (Labels{"Online games & doors", "Amiga", "Family friendly, kids welcome"}));
}

// The guide as it is published, zipped with its other forms: one command.
TEST(GuideImport, TheGuideZippedImportsWithOneCommand) {
    // The archive as a whole holds two usable lists, a text that is neither and a shadow file
    // whose name ends like the list's. Just one of them may be imported, without asking.
    const std::string zip = zip_image({
        {"bbslist/", "", false},
        {"bbslist/bbslist.csv", list_fixture("bbslist.csv")},
        {"bbslist/syncterm.lst", list_fixture("syncterm.lst")},
        {"bbslist/bbslist.txt", "The guide as plain text.\r\n"},
        {"__MACOSX/bbslist/._syncterm.lst", "a Mac's shadow of it"},
    });
    ScratchDir d;
    fs::create_directory("zipped");
    fs::create_directory("plain");
    fs::current_path(d.path + "/zipped");
    const ImportResult r = import_boards({"guide.zip", zip, d.path});
    ASSERT_TRUE(r.errors.empty()) << joined(r.errors);
    EXPECT_EQ(r.added, 7);
    fs::current_path(d.path + "/plain");
    ASSERT_TRUE(import_text("syncterm.lst", list_fixture("syncterm.lst")).errors.empty());
    // Compared with an import of the plain syncterm.lst, which shows that this member was taken
    // and not the CSV beside it.
    EXPECT_EQ(slurp("init"), slurp(d.path + "/zipped/init"));
    EXPECT_EQ(undated(slurp("file0004")), undated(slurp(d.path + "/zipped/file0004")));

    // Which member is the list.
    struct Case {
        // A SyncTERM list goes before a CSV, and a CSV before a JSON file. With two lists of the
        // same kind nothing is guessed: the error names both and no board is added.
        const char* note;
        std::vector<ZipMember> members;
        std::string error;
        int added;
    } cases[] = {
        {"the CSV when there is no syncterm.lst",
         {{"bbslist.csv", list_fixture("bbslist.csv")}, {"bbslist.json", "[]"}},
         "",
         7},
        {"a nodelist", {{"NODELIST.038", list_fixture("NODELIST.038")}}, "", 7},
        {"two CSV files",
         {{"a.csv", "name\nOne\n"}, {"b/b.csv", "name\nTwo\n"}},
         "guide.zip: more than one list of a kind in it (a.csv, b/b.csv); unpack the one to "
         "import and import it alone\n",
         0},
        {"no list",
         {{"readme.txt", "hello"}, {"art/", "", false}},
         "guide.zip: no list in it to import (looked for syncterm.lst, a .csv, a .json, a "
         "NODELIST.nnn); it holds readme.txt\n",
         0},
        {"a fault in the member's lines",
         {{"syncterm.lst", "[One]\nAddress=a\njunk\n"}},
         "guide.zip/syncterm.lst:3: expected 'Key=Value' or '[Board name]'\n",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        ScratchDir e;
        // The archive's name comes first in the messages, and for a fault inside a member its name
        // follows after a slash, with the line counted within that member.
        const ImportResult got = import_boards({"guide.zip", zip_image(c.members), e.path});
        EXPECT_EQ(joined(got.errors), c.error);
        EXPECT_EQ(got.added, c.added);
    }
}

// Bad input: an error naming the file, the member and the line, and
// nothing written.
TEST(GuideImport, BadInputIsNamedAndNothingIsWritten) {
    const std::string guide = zip_image({{"syncterm.lst", list_fixture("syncterm.lst")}});
    // Builds a nodelist whose first line carries the right CRC, so that a case fails for the fault
    // it is about. The CRC covers the lines after the first, without the end-of-file mark 0x1A
    // that closes the text.
    const auto nodelist = [](const std::string& body) {
        return ";A A list for a test : " + std::to_string(nodelist_crc(body)) + "\r\n" + body +
               "\x1a";
    };
    const std::string zone = "Zone,1,Z,Here,Zed,-Unpublished-,300\r\n";
    const std::string three_lines =
        nodelist(zone + ",1,One,Here,Sy,-Unpublished-,300,ITN:a.example\r\n");
    struct Case {
        const char* note;
        std::string name, bytes;
        std::string diff_name, diff;
        std::string error;  ///< the start of the one error
    } cases[] = {
        {"a truncated zip", "guide.zip", guide.substr(0, guide.size() / 2), "", "",
         "guide.zip: syncterm.lst: the archive is damaged or cut short"},
        {"an encrypted member", "guide.zip", zip_image({{"syncterm.lst", "ciphered", false, true}}),
         "", "",
         "guide.zip: syncterm.lst: encrypted; unpack it with its password and import it alone"},
        {"a member that claims a gigabyte", "guide.zip",
         zip_image({{"syncterm.lst", "[x]\n", true, false, false, 1u << 30}}), "", "",
         "guide.zip: syncterm.lst: larger than 16 MiB; refused"},
        {"a member that is a link", "guide.zip",
         zip_image({{"syncterm.lst", "/etc/passwd", false, false, true}}), "", "",
         "guide.zip: syncterm.lst: a link, not a file of its own; refused"},
        {"a nodelist line with 3 fields", "NODELIST.001", nodelist(zone + ",1,Short\r\n"), "", "",
         "NODELIST.001:3: a system's line has 7 fields at least"},
        {"a number that is not a number", "NODELIST.001",
         nodelist(zone + ",1x,Bad_Number,Here,Sy,-Unpublished-,300,ITN:b.example\r\n"), "", "",
         "NODELIST.001:3: the number '1x' is not a whole number from 0 to 65535"},
        {"a zipped nodelist's line", "NODELIST.Z01",
         zip_image({{"NODELIST.001", nodelist(zone + ",1,Short\r\n")}}), "", "",
         "NODELIST.Z01/NODELIST.001:3: a system's line has 7 fields at least"},
        {"a wrong CRC", "NODELIST.001", three_lines.substr(0, 23) + "1\r\n" + zone, "", "",
         "NODELIST.001:1: the first line gives the CRC 1, but the list's is"},
        {"a difference file that runs past the list's end", "NODELIST.001", three_lines,
         "NODEDIFF.002", three_lines.substr(0, three_lines.find('\n') + 1) + "C2\r\nD1\r\nC1\r\n",
         "NODEDIFF.002:4: C1 runs past the end of the old list: it has 3 lines, 3 of them used "
         "already"},
        {"an empty difference file", "NODELIST.001", three_lines, "NODEDIFF.002", "",
         "NODEDIFF.002:1: the first line is not the old list's"},
        {"a zipped difference file for another list", "NODELIST.001", three_lines, "NODEDIFF.Z02",
         zip_image({{"NODEDIFF.002", ";A another list : 1\r\nC3\r\n"}}),
         "NODEDIFF.Z02/NODEDIFF.002:1: the first line is not the old list's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        ScratchDir d;
        ImportSource source{c.name, c.bytes, d.path, ImportFormat::kAuto};
        // Left empty in the cases that have no difference file. The empty difference file has a
        // name but no text and must be told apart from none at all.
        source.diff_name = c.diff_name;
        source.diff_text = c.diff;
        const ImportResult r = import_boards(source);
        ASSERT_EQ(r.errors.size(), 1u) << joined(r.errors);
        // Compares the beginning only, because some messages go on with details that are not
        // spelled out in the table, such as the CRC computed from the list.
        EXPECT_EQ(r.errors[0].substr(0, c.error.size()), c.error);
        EXPECT_EQ(r.added, 0);
        EXPECT_EQ(d.read("init"), "<missing>");
        EXPECT_EQ(d.read("file0000"), "<missing>");
    }
    // A wrong CRC with --keep-going is a note, and the list is imported.
    ScratchDir d;
    // The same list with the CRC 1 as in the table. A wrong sum concerns the list as a whole and
    // leaves no row out, so keep_going can turn it into a note.
    ImportSource source{"NODELIST.001",
                        three_lines.substr(0, 23) + "1\r\n" + zone +
                            ",1,One,Here,Sy,-Unpublished-,300,ITN:a.example\r\n",
                        d.path};
    source.keep_going = true;
    const ImportResult r = import_boards(source);
    EXPECT_TRUE(r.errors.empty()) << joined(r.errors);
    // Of the zone's line and the system's line, one becomes a board.
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(joined(r.notes).substr(0, 45), "NODELIST.001:1: note: the first line gives th");
}

}  // namespace
