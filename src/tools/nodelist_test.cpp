/*
 * Tests the nodelist from its bytes up to the stored directory. The first tests call the CRC check
 * and the reader directly, on lists from the source tree and on small ones that with_crc builds.
 * The import tests then run whole imports and look at the counts, the exported rows and the files
 * written. The helpers for these work on the current folder, so which folder is current decides
 * what import_list changes and what board_names and folder_state see.
 */
#include "tools/nodelist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/cp437.h"
#include "directory/directory.h"
#include "fixtures.h"
#include "tools/export.h"
#include "tools/import.h"

namespace {

namespace fs = std::filesystem;

std::string fixture(const std::string& name) {
    // Binary, since the CRC covers the CRs and the tests need the closing Ctrl+Z as it stands.
    std::ifstream in(std::string(DIALBOARD_SOURCE_DIR) + "/testdata/lists/" + name,
                     std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A relative path such as "init" is looked up in the folder that is current at the call.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Ends each line with LF, the last one too; no lines give "".
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// A list of `body` lines (CR LF each) under a first line with its CRC.
std::string with_crc(const std::string& body) {
    // The CRC is taken over the body before Ctrl+Z is added, as the check leaves that byte out.
    // The CRs in the body count.
    return ";A A list for a test : " + std::to_string(nodelist_crc(body)) + "\r\n" + body + "\x1a";
}

TEST(Nodelist, TheCrcIsXmodemsOverAllButTheFirstLineAndTheEndOfFileByte) {
    EXPECT_EQ(nodelist_crc("123456789"), 0x31C3);  // the check value of CRC-16/XMODEM
    for (const char* name : {"NODELIST.038", "NODELIST.045"}) {
        SCOPED_TRACE(name);
        const std::string list = fixture(name);
        EXPECT_TRUE(nodelist_recognised(list));
        EXPECT_EQ(nodelist_check_crc(list).status, NodelistCrc::kRight);
        // Unpacked as text, its CRs gone: checked as published.
        std::string lf;
        for (char c : list)
            if (c != '\r') lf += c;
        // The plain CRC of these bytes no longer fits; the check passes by putting a CR before
        // each LF again.
        EXPECT_EQ(nodelist_check_crc(lf).status, NodelistCrc::kRight);
        std::string changed = list;
        // 'I' and 'i' differ in a single bit, which a CRC is sure to notice.
        changed[changed.find("Irvine")] = 'i';
        const NodelistCrc wrong = nodelist_check_crc(changed);
        EXPECT_EQ(wrong.status, NodelistCrc::kWrong);
        EXPECT_NE(wrong.message.find("--keep-going imports it all the same"), std::string::npos);
    }
    EXPECT_EQ(nodelist_check_crc(";A list without a CRC\r\n,1,A,B,C,D,300\r\n").status,
              NodelistCrc::kNone);
    // A blank after the semicolon, where ";A" is needed: a number after a colon is not enough.
    EXPECT_FALSE(nodelist_recognised("; a syncterm.lst comment : 12\n[Board]\n"));
    // There is no colon, so no place to read a CRC from.
    EXPECT_FALSE(nodelist_recognised(";A list without a CRC\r\n"));
}

// Exactly the systems that offer telnet and are neither down, held nor
// mail-only, each with the address and port to reach it by.
TEST(Nodelist, TheTelnetSystemsBecomeBoards) {
    std::vector<RowError> errors, notes;
    const std::vector<BoardRow> rows = nodelist_read_boards(fixture("NODELIST.038"), errors, notes);
    // The message is evaluated on failure alone, so errors[0] is not touched when the list is
    // empty.
    EXPECT_TRUE(errors.empty()) << errors[0].message;
    struct Board {
        // The line in the list file. The gaps, such as 11 to 14, are lines that give no board.
        int line;
        const char* name;
        const char* address;
        const char* port;
        const char* fidonet;
        const char* phone;  // "" for -Unpublished-
        const char* location;
        const char* sysop;
    } expected[] = {
        {8, "California", "r10.example.com", "23", "1:10/0", "", "Los Angeles CA",
         "Rae Coordinator"},
        {9, "Net 103 Orange County", "host103.example.com", "2323", "1:103/0", "1-714-555-0100",
         "Orange County CA", "Hal Host"},
        {10, "The Outpost", "outpost.example.com", "23", "1:103/1", "1-714-555-0101", "Irvine CA",
         "Olga Outpost"},
        {15, "bbs.dotted.example.net", "bbs.dotted.example.net", "23", "1:103/6", "", "Anaheim CA",
         "Dot Name"},
        {16, "Port Only", "portonly.example.com", "8023", "1:103/7", "", "Anaheim CA", "Pat Port"},
        {18, "The Hub", "2001:db8::7", "2300", "1:103/100", "1-714-555-0102", "Santa Ana CA",
         "Hugh Hub"},
        {21, "The Outpost", "outpost.example.nl", "23", "2:280/464", "31-10-555-0464", "Rotterdam",
         "Piet Outpost"},
    };
    // Has to stop the test on a mismatch, as the loop indexes `expected` with the positions of
    // `rows`.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); i++) {
        const Board& b = expected[i];
        SCOPED_TRACE(b.name);
        const std::map<std::string, std::string> extra = {
            {"address", b.address}, {"port", b.port},       {"type", "Telnet"},
            {"phone", b.phone},     {"fidonet", b.fidonet}, {"location", b.location},
            {"sysop", b.sysop},
        };
        EXPECT_EQ(rows[i].line, b.line);
        EXPECT_EQ(rows[i].name, b.name);
        // Compares whole maps, so a key too many fails as much as a missing or wrong one.
        EXPECT_EQ(rows[i].extra, extra);
    }
    // Of all the lines left out, just the one with telnet and no host earns a note; the rest are
    // dropped silently.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].line, 17);
    EXPECT_EQ(notes[0].message,
              "system 1:103/8 offers telnet but gives no host to reach it by (ITN:host, INA:host, "
              "or a name with a dot); left out");
}

TEST(Nodelist, LinesThatCannotBeReadAreFaultsOfTheirLine) {
    struct Case {
        const char* note;
        std::string line;
        std::string error;
        // Expected in every case, even with three fields, because the reader takes the name before
        // it checks the line.
        std::string name;
    } cases[] = {
        {"three fields", ",1,Short_Line",
         "a system's line has 7 fields at least (keyword,number,"
         "name,location,sysop,phone,speed); this one has 3",
         "Short Line"},
        {"a number that is not a number", ",12a,Some_BBS,Here,Sy,-Unpublished-,300,ITN:a.example",
         "the number '12a' is not a whole number from 0 to 65535", "Some BBS"},
        {"a number too large", ",65536,Big,Here,Sy,-Unpublished-,300,ITN:a.example",
         "the number '65536' is not a whole number from 0 to 65535", "Big"},
        {"an unknown keyword", "Boss,1,Pointy,Here,Sy,-Unpublished-,300,ITN:a.example",
         "'Boss' is no keyword of a nodelist (Zone, Region, Host, Hub, Pvt, Hold, Down, or none)",
         "Pointy"},
        {"a port that is none", ",1,Porty,Here,Sy,-Unpublished-,300,ITN:a.example:99999",
         "the ITN flag's port in 'ITN:a.example:99999' is no port from 1 to 65535", "Porty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // New for each case: the reader appends, and faults of an earlier case would spoil the
        // count.
        std::vector<RowError> errors, notes;
        const std::vector<BoardRow> rows = nodelist_read_boards(
            with_crc("Zone,1,Z,Here,Zed,-Unpublished-,300\r\n" + c.line + "\r\n"), errors, notes);
        // The Zone line is there to set the net; without an ITN flag it makes no board itself.
        EXPECT_TRUE(rows.empty());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].line, 3);
        EXPECT_EQ(errors[0].message, c.error);
        EXPECT_EQ(errors[0].name, c.name);
    }
    std::vector<RowError> errors, notes;
    // The same kind of node without a Zone line above it, so the net is still unset when it is
    // read.
    nodelist_read_boards(with_crc(",1,Early,Here,Sy,-Unpublished-,300,ITN:a.example\r\n"), errors,
                         notes);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message,
              "a node before any Zone, Region or Host line: its net is not known");
}

// Every file of the folder with its bytes and when it was last written.
std::map<std::string, std::pair<std::string, fs::file_time_type>> folder_state() {
    // Keyed by name, so the order in which the folder is listed does not matter. The time shows a
    // file that was written again with the same bytes.
    std::map<std::string, std::pair<std::string, fs::file_time_type>> out;
    for (const auto& e : fs::directory_iterator("."))
        out[e.path().filename().string()] = {slurp(e.path().string()), e.last_write_time()};
    return out;
}

ImportResult import_list(const std::string& name, const std::string& text, bool prune = false,
                         const std::string& diff_name = "", const std::string& diff = "") {
    // kAuto leaves the format to the importer, so the same helper serves nodelists and the guide
    // below.
    ImportSource source{name, text, fs::current_path().string(), ImportFormat::kAuto};
    source.prune = prune;
    source.diff_name = diff_name;
    source.diff_text = diff;
    return import_boards(source);
}

std::vector<std::string> board_names() {
    Directory dir;
    directory_read("init", dir);
    std::vector<std::string> names;
    // Names come in the order the directory holds them, turned from CP437 to UTF-8 to compare with
    // the literals.
    for (const BbsRecord& r : dir.records) names.push_back(cp437_to_utf8(record_name(r)));
    return names;
}

// The nodelist imports as its telnet systems, each with its address and
// port; the same list again changes no file.
TEST(NodelistImport, TheListImportsAsItsTelnetSystemsAndTwiceChangesNothing) {
    ScratchDir d;
    const ImportResult r = import_list("NODELIST.038", fixture("NODELIST.038"));
    ASSERT_TRUE(r.errors.empty()) << joined(r.errors);
    // The seven boards of the table in TheTelnetSystemsBecomeBoards.
    EXPECT_EQ(r.added, 7);
    EXPECT_EQ(joined(r.notes),
              "NODELIST.038:17: note: system 1:103/8 offers telnet but gives no host to reach it "
              "by (ITN:host, INA:host, or a name with a dot); left out\n");
    std::vector<BoardRow> rows;
    ASSERT_EQ(export_rows(rows), "");
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[5].name, "The Hub");
    EXPECT_EQ(rows[5].extra["address"], "2001:db8::7");
    EXPECT_EQ(rows[5].extra["port"], "2300");
    EXPECT_EQ(rows[5].extra["fidonet"], "1:103/100");
    EXPECT_EQ(rows[6].extra["fidonet"], "2:280/464");
    const std::string list = export_text(rows, ExportFormat::kSyncterm);
    // "[Net" opens the second board's section, so this compares the first section alone.
    EXPECT_EQ(list.substr(0, list.find("[Net")),
              "[California]\n\tConnectionType=Telnet\n\tAddress=r10.example.com\n\tPort=23\n\n");

    // Taken after the first import and the export, so that any difference later comes from the
    // second import.
    const auto before = folder_state();
    // Pruning is on this time, and still no board may be reported as gone.
    const ImportResult again = import_list("NODELIST.038", fixture("NODELIST.038"), true);
    ASSERT_TRUE(again.errors.empty()) << joined(again.errors);
    EXPECT_EQ(again.unchanged, 7);
    EXPECT_TRUE(again.gone.empty());
    EXPECT_TRUE(folder_state() == before);
}

// Next week's list through its difference file: the same as importing
// that week's list; each system found again by its FidoNet address, though
// two share a name.
TEST(NodelistImport, TheDifferenceFileGivesThatWeeksList) {
    ScratchDir d;
    // Gives both folders the same starting point, last week's list, before they take different
    // ways to the new one.
    for (const char* folder : {"by-diff", "by-list"}) {
        fs::create_directory(d.path + "/" + folder);
        fs::current_path(d.path + "/" + folder);
        ASSERT_TRUE(import_list("NODELIST.038", fixture("NODELIST.038")).errors.empty());
    }
    fs::current_path(d.path + "/by-diff");
    const ImportResult r = import_list("NODELIST.038", fixture("NODELIST.038"), true,
                                       "NODEDIFF.045", fixture("NODEDIFF.045"));
    ASSERT_TRUE(r.errors.empty()) << joined(r.errors);
    EXPECT_EQ(r.added, 1);    // Newcomer
    EXPECT_EQ(r.updated, 1);  // The Outpost of 1:103/1, on another port
    // The counts add up both ways: 1 updated, 4 unchanged and 2 gone are last week's 7 boards; 1
    // added, 1 updated and 4 unchanged are the 6 named below.
    EXPECT_EQ(r.unchanged, 4);
    EXPECT_EQ(r.gone, (std::vector<std::string>{"Port Only", "The Outpost"}));
    EXPECT_TRUE(r.pruned);
    EXPECT_EQ(joined(r.notes).substr(0, 37), "NODELIST.038+NODEDIFF.045:16: note: s");

    fs::current_path(d.path + "/by-list");
    ASSERT_TRUE(import_list("NODELIST.045", fixture("NODELIST.045"), true).errors.empty());
    // The first path is relative to by-list, current at this point; the other names its folder in
    // full.
    EXPECT_EQ(slurp("init"), slurp(d.path + "/by-diff/init"));
    std::vector<BoardRow> by_list, by_diff;
    ASSERT_EQ(export_rows(by_list), "");
    // export_rows takes no folder, so the current one must change between the two exports.
    fs::current_path(d.path + "/by-diff");
    ASSERT_EQ(export_rows(by_diff), "");
    EXPECT_EQ(export_text(by_diff, ExportFormat::kCsv), export_text(by_list, ExportFormat::kCsv));
    EXPECT_EQ(board_names(),
              (std::vector<std::string>{"California", "Net 103 Orange County", "The Outpost",
                                        "bbs.dotted.example.net", "The Hub", "Newcomer"}));
    // Index 2 is The Outpost, the one board updated: its port was 23 the week before.
    EXPECT_EQ(by_diff[2].extra["port"], "2324");
}

// A board the directory has by name alone (from a guide) is the system of
// that name the first time; a second system of the name is a board of its
// own, and each is found by its address from then on.
TEST(NodelistImport, ABoardIsMatchedByItsFidonetAddressBeforeItsName) {
    ScratchDir d;
    // This board has a name and an address but no FidoNet address, so the name is all the first
    // nodelist import can match it by.
    ASSERT_TRUE(
        import_list("guide.lst", "[The Outpost]\nAddress=old.example.com\n").errors.empty());
    const ImportResult r = import_list("NODELIST.038", fixture("NODELIST.038"));
    ASSERT_TRUE(r.errors.empty()) << joined(r.errors);
    EXPECT_EQ(r.updated, 1);
    // With the one updated, the list's seven systems: the second Outpost is added and not merged
    // into the first.
    EXPECT_EQ(r.added, 6);
    std::vector<BoardRow> rows;
    ASSERT_EQ(export_rows(rows), "");
    EXPECT_EQ(rows[0].name, "The Outpost");
    EXPECT_EQ(rows[0].extra["fidonet"], "1:103/1");
    // The guide's board stays at index 0 and the six added ones follow in list order, which puts
    // the Outpost of 2:280 last.
    EXPECT_EQ(rows[6].name, "The Outpost");
    EXPECT_EQ(rows[6].extra["fidonet"], "2:280/464");
    const ImportResult again = import_list("NODELIST.038", fixture("NODELIST.038"));
    // Matched by name alone, both Outpost lines would fall on one board and change it; seven
    // unchanged shows that each found its own.
    EXPECT_EQ(again.unchanged, 7);
    EXPECT_EQ(again.added + again.updated, 0);
}

}  // namespace
