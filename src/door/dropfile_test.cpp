/*
 * Checks that drop-file text becomes the right caller details or one exact error line, and that a
 * descriptor is judged correctly as the caller's socket. Two good files are kept as lists of
 * lines; small helpers copy one, change or cut it, and join it into text for the parser, so most
 * cases differ from a good file in one place. Later tests go through the disk and through real
 * descriptors, where the kind of file decides the outcome.
 */
#include "door/dropfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fixtures.h"

namespace {

// The lines of a drop file joined with `eol`.
std::string lines(const std::vector<std::string>& l, const std::string& eol = "\r\n") {
    std::string text;
    // The last line gets `eol` too, so a case without a final line end has to cut it off again.
    for (const std::string& s : l) text += s + eol;
    return text;
}

const std::vector<std::string> kDoor32 = {
    "2", "7", "38400", "Harbor Lights BBS", "12", "Jane Caller", "jcall", "50", "42", "1", "3"};
const std::vector<std::string> kDorinfo = {"Harbor Lights BBS",
                                           "Sam",
                                           "Sysop",
                                           "COM1",
                                           "38400 BAUD,N,8,1",
                                           "0",
                                           "Jane",
                                           "Caller",
                                           "Columbus, OH",
                                           "1",
                                           "50",
                                           "42",
                                           "-1"};

// `line` counts from 1, as the parser's errors do, and must lie within the list because nothing
// checks it. The list is taken by value, so the shared samples stay unchanged.
std::vector<std::string> with(std::vector<std::string> l, size_t line, const std::string& v) {
    l[line - 1] = v;
    return l;
}

// `n` must not exceed the list's size, or the range runs past its end.
std::vector<std::string> first(const std::vector<std::string>& l, size_t n) {
    return {l.begin(), l.begin() + static_cast<long>(n)};
}

// The format follows from the first two lines: with "2" then "Sam", the second is no number, so
// the text is read as DORINFO1.DEF although its first line is one.
TEST(DropFile, ReadsBothFormatsChosenByContent) {
    struct Row {
        const char* note;
        std::string text;
        DropFormat format;
        int handle;
        bool ansi;
        std::string user;
        std::string bbs = "Harbor Lights BBS";
    } rows[] = {
        {"DOOR32.SYS, CRLF", lines(kDoor32), DropFormat::kDoor32, 7, true, "jcall"},
        {"DOOR32.SYS, LF", lines(kDoor32, "\n"), DropFormat::kDoor32, 7, true, "jcall"},
        {"DOOR32.SYS, no last line end",
         lines(kDoor32, "\n").substr(0, lines(kDoor32, "\n").size() - 1), DropFormat::kDoor32, 7,
         true, "jcall"},
        {"DOOR32.SYS, local: no handle", lines(with(kDoor32, 1, "0")), DropFormat::kDoor32, -1,
         true, "jcall"},
        {"DOOR32.SYS, ASCII caller", lines(with(kDoor32, 10, "0")), DropFormat::kDoor32, 7, false,
         "jcall"},
        {"DORINFO1.DEF, CRLF", lines(kDorinfo), DropFormat::kDorinfo, -1, true, "Jane Caller"},
        {"DORINFO1.DEF, no FOSSIL line", lines(first(kDorinfo, 12), "\n"), DropFormat::kDorinfo, -1,
         true, "Jane Caller"},
        {"DORINFO1.DEF, ASCII caller", lines(with(kDorinfo, 10, "0")), DropFormat::kDorinfo, -1,
         false, "Jane Caller"},
        {"a BBS named by a number is still a DORINFO1.DEF", lines(with(kDorinfo, 1, "2")),
         DropFormat::kDorinfo, -1, true, "Jane Caller", "2"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        const DropFileResult got = dropfile_parse("drop", r.text);
        // Stops the test at the first row that fails to parse, since the fields after the faulty
        // line would hold only their defaults.
        ASSERT_TRUE(got.ok) << got.error;
        EXPECT_EQ(got.drop.format, r.format);
        EXPECT_EQ(got.drop.handle, r.handle);
        EXPECT_EQ(got.drop.ansi, r.ansi);
        // DORINFO1.DEF has no alias line, so the alias there is the first and last names joined:
        // "Jane" and "Caller" give "Jane Caller".
        EXPECT_EQ(got.drop.alias, r.user);
        EXPECT_EQ(got.drop.bbs_name, r.bbs);
        EXPECT_EQ(got.drop.minutes_left, 42);
        EXPECT_EQ(got.drop.baud, 38400);
    }
    // Only an emulation beyond plain ANSI names the PC's character set.
    const struct {
        std::string text;
        bool pc_emulation;
    } emulations[] = {
        {lines(kDoor32), false},
        {lines(with(kDoor32, 10, "2")), true},
        {lines(with(kDoor32, 10, "4")), true},
        {lines(kDorinfo), false},
        {lines(with(kDorinfo, 10, "2")), true},
    };
    for (const auto& e : emulations)
        EXPECT_EQ(dropfile_parse("drop", e.text).drop.pc_emulation, e.pc_emulation) << e.text;
    const DropFile d = dropfile_parse("drop", lines(kDoor32)).drop;
    EXPECT_EQ(d.real_name, "Jane Caller");
    EXPECT_EQ(d.node, 3);
    EXPECT_EQ(d.security, 50);
    EXPECT_EQ(d.comm_type, 2);
}

TEST(DropFile, ADorinfoFilesNodeIsTheNumberInItsName) {
    // The text is the same for each name, so a differing node can only come from the name.
    const std::string text = lines(kDorinfo);
    for (const auto& [name, node] : std::vector<std::pair<std::string, int>>{
             {"DORINFO3.DEF", 3},
             {"/bbs/node12/dorinfo12.def", 12},
             {"/bbs/DORINFO7.DEF/drop", 0},  // only the file's own name counts
             {"DORINFO.DEF", 0},
             {"DORINFOA.DEF", 0},
             {"caller.def", 0}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(dropfile_parse(name, text).drop.node, node);
    }
    // DOOR32.SYS says its node on line 11, whatever the file is called.
    EXPECT_EQ(dropfile_parse("DORINFO5.DEF", lines(kDoor32)).drop.node, 3);
}

// Messages are compared whole, so a change of wording in the parser must be made here too. An
// empty file has no first number, so it falls to the DORINFO1.DEF reader, and its first missing
// field is the BBS name. Comm type 9 passes the general number check and is refused by a separate
// test, hence its different message.
TEST(DropFile, FaultsNameTheFileAndTheLine) {
    struct Row {
        const char* note;
        std::string text;
        std::string error;
    } rows[] = {
        {"DOOR32.SYS cut short", lines(first(kDoor32, 8)), "DROP line 9: missing (minutes left)"},
        {"empty file", "", "DROP line 1: missing (BBS name)"},
        {"minutes not a number", lines(with(kDoor32, 9, "lots")),
         "DROP line 9: minutes left 'lots' is not a number"},
        {"negative minutes", lines(with(kDoor32, 9, "-5")),
         "DROP line 9: minutes left -5 is out of range"},
        {"number with trailing text", lines(with(kDoor32, 11, "3x")),
         "DROP line 11: node '3x' is not a number"},
        {"emulation beyond the known", lines(with(kDoor32, 10, "9")),
         "DROP line 10: emulation 9 is out of range"},
        {"DORINFO1.DEF cut short", lines(first(kDorinfo, 11), "\n"),
         "DROP line 12: missing (minutes left)"},
        {"DORINFO1.DEF baud not a number", lines(with(kDorinfo, 5, "fast")),
         "DROP line 5: baud 'fast' is not a number"},
        {"DORINFO1.DEF graphics mode wrong", lines(with(kDorinfo, 10, "x")),
         "DROP line 10: graphics mode 'x' is not a number"},
        {"a comm type no DOOR32.SYS has", lines(with(kDoor32, 1, "9")),
         "DROP line 1: comm type 9 is none of 0 (local), 1 (serial) or 2 (telnet)"},
        {"a line of a megabyte", lines(with(kDoor32, 7, std::string(1 << 20, 'x'))),
         "DROP line 7: alias is 1048576 bytes long, more than any drop file holds"},
        {"control bytes quoted", lines(with(kDoor32, 9, "\x1b]0;X\x07\x9b")),
         "DROP line 9: minutes left '\\x1b]0;X\\x07\\x9b' is not a number"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        const DropFileResult got = dropfile_parse("DROP", r.text);
        EXPECT_FALSE(got.ok);
        EXPECT_EQ(got.error, r.error);
    }
}

// The files are read by relative name, so this relies on the working directory being the one `dir`
// writes to.
TEST(DropFile, ReadsFromDiskAndNamesAFileThatIsNotThere) {
    ScratchDir dir;
    dir.write("DOOR32.SYS", lines(kDoor32));
    EXPECT_TRUE(dropfile_read("DOOR32.SYS").ok);
    const DropFileResult missing = dropfile_read("nowhere.sys");
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, "nowhere.sys: No such file or directory");
    EXPECT_FALSE(dropfile_read(".").ok);  // a directory is no drop file
    // A FIFO or a device is refused at once, never waited on or read for ever.
    ASSERT_EQ(mkfifo("fifo.sys", 0644), 0);
    // Opening follows the link, so the check meets the device itself. Reading it would never reach
    // an end of file.
    ASSERT_EQ(symlink("/dev/zero", "zero.sys"), 0);
    for (const char* name : {"fifo.sys", "zero.sys"})
        EXPECT_EQ(dropfile_read(name).error, std::string(name) + ": not a regular file");
}

TEST(DropFile, TellsAnOpenHandleFromAClosedOne) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    EXPECT_TRUE(dropfile_handle_open(sv[0]));
    close(sv[0]);
    // Nothing may be opened between the close and this check: the system hands out the lowest free
    // number, so a new descriptor could take this one and look open.
    EXPECT_FALSE(dropfile_handle_open(sv[0]));
    EXPECT_FALSE(dropfile_handle_open(-1));
    close(sv[1]);
}

TEST(DropFile, OnlyASocketIsTakenAsTheCallersHandle) {
    ScratchDir dir;
    int sv[2], pipe_fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    ASSERT_EQ(pipe(pipe_fds), 0);
    const int file = open("handle", O_RDWR | O_CREAT, 0644);
    const int folder = open(".", O_RDONLY | O_DIRECTORY);
    const struct {
        int fd;
        const char* problem;
    } rows[] = {
        {sv[0], ""},
        {file, "is a regular file, not the caller's socket"},
        {pipe_fds[1], "is a pipe, not the caller's socket"},
        {folder, "is a folder, not the caller's socket"},
        {-1, "is not open"},
    };
    for (const auto& r : rows) EXPECT_EQ(dropfile_handle_problem(r.fd), r.problem) << r.fd;
    // Closes both ends of each pair, including the two that no row uses.
    for (int fd : {sv[0], sv[1], pipe_fds[0], pipe_fds[1], file, folder}) close(fd);
    // The file is still empty, which shows that examining the descriptor wrote nothing to it.
    EXPECT_EQ(dir.read("handle"), "");
}

}  // namespace
