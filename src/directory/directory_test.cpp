/*
 * Exercises the record codec, the selection filter, loading and saving of `init`, and text
 * escaping, against byte images built here rather than by the writer under test. Helpers build a
 * damaged or whole image, put it on disk, and compare the file's bytes and the folder's listing
 * after `directory_read` and `directory_write`. The save tests share one global hook,
 * `directory_save_step`, called with a step's name: `save_steps` first records the names a real
 * save reports, and later runs fail or exit at each of them in turn. The hook must be null again
 * before an ordinary save, and the fixture clears it after each of its tests.
 */
#include "directory/directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "base/unicode_text.h"
#include "directory/journal.h"
#include "init_image.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Two records as they stand in init.
const uint8_t kTwoBoards[] = {
    0x02, 0x00,  // count: 2

    // Record 0. Name "Night Owl", its zero, then what an older, longer name
    // left behind: kept, never shown.
    'N', 'i', 'g', 'h', 't', ' ', 'O', 'w', 'l', 0x00,           //
    'W', 'a', 't', 'c', 'h', ' ', 'L', 'a', 'i', 'r', 0x00,      //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0xDB, 0xB0,                                      // 35 name bytes
    0x05, 0x00, 0x00, 0x80,                                      // page0: bits 0, 2, 31
    0x00, 0x01, 0x00, 0x00,                                      // page1: bit 8
    0x00, 0x02, 0x10, 0x00,                                      // group: bits 9, 20

    // Record 1. 35 name bytes and no zero: only 34 of them are the name.
    'B', 'u', 'l', 'l', 'e', 't', 'i', 'n', ' ', 'B', 'o', 'a', 'r', 'd', ' ', 'o', 'f', ' ',  //
    't', 'h', 'e', ' ', 'E', 't', 'e', 'r', 'n', 'a', 'l', ' ', 'N', 'i', 'g', 'h', 't',       //
    0x00, 0x00, 0x00, 0x00,  // page0: none
    0xFF, 0xFF, 0xFF, 0xFF,  // page1: all
    0x00, 0x00, 0x00, 0xFC,  // group: bits 26-31, in no group
};
// A record is 35 name bytes and three 4-byte masks, 47 in all, so the table is 2 + 2 * 47 = 96
// bytes. A byte lost or added while editing the table stops the build here instead of shifting
// record 1 in the tests.
static_assert(sizeof kTwoBoards == 2 + 2 * kRecordSize);

// Gives the raw 47 bytes, so a comparison also covers the name bytes after the zero, which
// `record_name` does not show.
Bytes encoded(const BbsRecord& r) {
    Bytes b(kRecordSize);
    record_encode(r, b.data());
    return b;
}

BbsRecord board(std::string_view name, uint32_t page0 = 0, uint32_t page1 = 0, uint32_t group = 0) {
    BbsRecord r;
    record_set_name(r, name);
    r.attributes = {page0, page1, group};
    return r;
}

// `whole` distinct records under the given count, then `stray` odd bytes.
Bytes image(int count, size_t whole, size_t stray = 0) {
    // The count is written as given, whether or not it agrees with `whole`; image(2, 1) is
    // therefore a damaged file of 49 bytes that promises two records and holds one. A negative
    // count is allowed too.
    std::string s = init_count_bytes(count);
    for (size_t i = 0; i < whole; i++)
        s += init_record_bytes("Board " + std::to_string(i), static_cast<uint32_t>(i), 1, 2);
    // The stray bytes are not zero, so they can't pass for padding.
    s.append(stray, '\xAB');
    return Bytes(s.begin(), s.end());
}

// The file a save of `dir` should produce, put together from `record_encode` alone. It does not
// call `directory_write`, so the two can be compared; the layout of `record_encode` itself is
// checked against fixed bytes in the Record tests.
Bytes image(const Directory& dir) {
    Bytes b = image(static_cast<int>(dir.records.size()), 0);
    for (const BbsRecord& r : dir.records) {
        Bytes e = encoded(r);
        b.insert(b.end(), e.begin(), e.end());
    }
    return b;
}

void put_file(const std::string& path, const Bytes& b) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    // A fatal assertion leaves only this function, not the test that called it. That is also why
    // the function returns void, which ASSERT macros need.
    ASSERT_TRUE(f.good()) << path;
}

// A file that does not open gives an empty vector, the same as an empty file, so a comparison with
// a non-empty image fails in both cases.
Bytes file_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        names.push_back(e.path().filename().string());
    }
    // The iterator promises no order, so the names are sorted to be compared with a fixed list or
    // an earlier listing. It leaves out `.` and `..`, but does give dot files, so a temporary name
    // shows up.
    std::sort(names.begin(), names.end());
    return names;
}

mode_t permission_bits(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    // 07777 keeps the set-id and sticky bits along with the nine rwx bits and drops the file type.
    // `stat` follows links, so the bits are those of the target.
    return st.st_mode & 07777;
}

// Names and masks differ from those `image(count, whole)` makes, so a file's bytes tell whether it
// is the old one put there or the new one saved.
Directory three_boards() {
    Directory d;
    d.records = {board("Alpha", 1, 0, 0x200), board("Beta", 0, 2, 0), board("Gamma", 4, 4, 4)};
    return d;
}

// Each test works in a folder of its own under /tmp.
class DirectoryFile : public testing::Test {
  protected:
    void SetUp() override {
        // `mkdtemp` writes the chosen name over the X's, so this must be a writable array and not
        // a pointer to a literal.
        char folder[] = "/tmp/dialboard_directory_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr) << std::strerror(errno);
        root_ = folder;
        // Only a path: no file is there until a test puts or saves one.
        init_ = root_ + "/init";
    }
    void TearDown() override {
        // A fatal assertion can leave a test before it clears the hook. Cleared here, it can't
        // reach into the next test's saves.
        directory_save_step = nullptr;
        std::error_code ec;
        // The overload with an error code does not throw when something can't be removed. Links
        // are removed themselves, not followed, so the link to /dev/zero is harmless.
        std::filesystem::remove_all(root_, ec);
    }

    // The folder must be new: `mkdir` on a name already there fails the expectation. The tests
    // that loop over save steps depend on this, with one folder for each step name.
    std::string sub(const std::string& name) {
        std::string path = root_ + "/" + name;
        EXPECT_EQ(mkdir(path.c_str(), 0700), 0) << path;
        return path;
    }

    static std::string fifo(const std::string& path) {
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
        return path;
    }
    static std::string link_to(const char* target, const std::string& path) {
        EXPECT_EQ(symlink(target, path.c_str()), 0) << path;
        return path;
    }

    std::string root_, init_;
};

TEST(Record, DecodesAndEncodesExactBytes) {
    BbsRecord owl = record_decode(kTwoBoards + 2);
    EXPECT_EQ(record_name(owl), "Night Owl");
    // The masks are little-endian: 05 00 00 80 reads as 0x80000005, and 00 02 10 00 as 0x00100200.
    EXPECT_EQ(owl.attributes, (AttributeBlock{0x80000005, 0x00000100, 0x00100200}));
    // Encoding must give back the bytes left behind after the name's zero as well. An encoder that
    // wrote only the shown name and zeros would fail here.
    EXPECT_EQ(encoded(owl), Bytes(kTwoBoards + 2, kTwoBoards + 2 + kRecordSize));

    BbsRecord full = record_decode(kTwoBoards + 2 + kRecordSize);
    // The field's 35 bytes spell "... Night" with no zero; the shown name stops at 34, so the
    // final "t" is dropped from view but still comes back in the encoding below.
    EXPECT_EQ(record_name(full), "Bulletin Board of the Eternal Nigh");
    EXPECT_EQ(full.attributes, (AttributeBlock{0, 0xFFFFFFFF, 0xFC000000}));
    EXPECT_EQ(encoded(full), Bytes(kTwoBoards + 2 + kRecordSize, std::end(kTwoBoards)));
}

TEST(Record, SetNameZeroPadsAndCutsAt34) {
    const std::string k40 = "0123456789012345678901234567890123456789";
    struct Case {
        const char* note;
        std::string name;
        std::string shown;
    } cases[] = {
        {"short name over an old longer one", "Owl", "Owl"},
        {"empty name", "", ""},
        {"exactly 34 bytes", k40.substr(0, 34), k40.substr(0, 34)},
        {"too long: the first 34 bytes", k40, k40.substr(0, 34)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        BbsRecord r;
        // Filled with a byte that is neither zero nor in any of the names, so whatever
        // `record_set_name` fails to overwrite shows in the comparison.
        std::fill(std::begin(r.name), std::end(r.name), 0xEE);
        record_set_name(r, c.name);
        EXPECT_EQ(record_name(r), c.shown);
        Bytes want(c.shown.begin(), c.shown.end());
        // The rest of the 35 bytes must be zero: 32 of them after "Owl", and one after a 34-byte
        // name, so a name set here always has its ending zero.
        want.resize(kNameField, 0);
        EXPECT_EQ(Bytes(std::begin(r.name), std::end(r.name)), want);
    }
}

// Masks are listed as page 0, page 1, group. The two pages act as one choice: when either has a
// bit chosen, one shared bit in either page is enough. The group mask is split into ranges of
// bits, and each range with a chosen bit must be met by itself. For example, chosen 0x00080200 has
// bits 9 and 19 in two ranges; a record with 0x00000200 meets only the first and is not listed.
// Within one range any chosen bit will do: 0x102 & 0x003 leaves bit 1.
TEST(Record, MatchesSelection) {
    struct Case {
        const char* note;
        AttributeBlock record;
        Selection chosen;
        bool listed;
    } cases[] = {
        {"nothing chosen lists a zero-mask record", {0, 0, 0}, {0, 0, 0}, true},
        {"nothing chosen lists any record", {0x10, 0x20, 0x03F00000}, {0, 0, 0}, true},
        {"page 0 choice shares a bit", {0x6, 0, 0}, {0x4, 0, 0}, true},
        {"page 0 choice shares no bit", {0x3, 0, 0}, {0x4, 0, 0}, false},
        {"only page 1 chosen: page 1 shares", {0xFFFFFFFF, 0x10, 0}, {0, 0x10, 0}, true},
        {"only page 1 chosen: page 0 bits don't count", {0xFFFFFFFF, 0x01, 0}, {0, 0x10, 0}, false},
        {"both pages chosen, only page 1 shares", {0x1, 0x8, 0}, {0x2, 0x8, 0}, true},
        {"zero-mask record, a page chosen", {0, 0, 0}, {0x1, 0, 0}, false},
        {"zero-mask record, a group chosen", {0, 0, 0}, {0, 0, 0x200}, false},
        {"a group is met by a chosen bit, not by any bit of it",
         {0, 0, 0x100},
         {0, 0, 0x001},
         false},
        {"one of two chosen bits of a group meets it", {0, 0, 0x102}, {0, 0, 0x003}, true},
        {"chosen group not met", {0, 0, 0x1FF}, {0, 0, 0x200}, false},
        {"two groups chosen, both met", {0, 0, 0x00080200}, {0, 0, 0x00080200}, true},
        {"two groups chosen, one met", {0, 0, 0x00000200}, {0, 0, 0x00080200}, false},
        {"bits 8 and 9 are different groups", {0, 0, 0x00000100}, {0, 0, 0x00000300}, false},
        {"bits 14 and 15 are different groups", {0, 0, 0x00008000}, {0, 0, 0x0000C000}, false},
        {"bits 15 and 18 are one group", {0, 0, 0x00040000}, {0, 0, 0x00048000}, true},
        {"bits 18 and 19 are different groups", {0, 0, 0x00040000}, {0, 0, 0x000C0000}, false},
        {"bits 20 and 25 are one group", {0, 0, 0x02000000}, {0, 0, 0x02100000}, true},
        {"bits 26-31 chosen are ignored", {0, 0, 0}, {0, 0, 0xFC000000}, true},
        {"bits 26-31 meet no group", {0, 0, 0xFC000000}, {0, 0, 0x200}, false},
        {"page shares but group not met", {0x1, 0, 0}, {0x1, 0, 0x400}, false},
        {"page and group both met", {0x1, 0, 0xC00}, {0x1, 0, 0x400}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        BbsRecord r;
        r.attributes = c.record;
        EXPECT_EQ(record_matches(r, c.chosen), c.listed);
    }
}

TEST_F(DirectoryFile, LoadAndSaveKeepEveryNameByte) {
    // This image has leftover bytes in one name and no zero in the other, so a save that tidied
    // names would change the file.
    put_file(init_, Bytes(std::begin(kTwoBoards), std::end(kTwoBoards)));
    Directory dir;
    DirectoryLoad load = directory_read(init_, dir);
    EXPECT_EQ(load.status, LoadStatus::kOk);
    EXPECT_EQ(load.problem, "");
    EXPECT_FALSE(dir.damaged);
    ASSERT_EQ(dir.records.size(), 2u);
    EXPECT_EQ(record_name(dir.records[0]), "Night Owl");

    EXPECT_EQ(directory_write(init_, dir), "");
    EXPECT_EQ(file_bytes(init_), Bytes(std::begin(kTwoBoards), std::end(kTwoBoards)));
}

TEST_F(DirectoryFile, LoadsWhatADamagedFileHolds) {
    struct Case {
        const char* note;
        Bytes bytes;
        LoadStatus status;
        size_t records;
    } cases[] = {
        {"empty file", {}, LoadStatus::kDamaged, 0},
        {"one byte", {0x01}, LoadStatus::kDamaged, 0},
        {"00 00 is an empty directory", image(0, 0), LoadStatus::kOk, 0},
        {"a good file", image(3, 3), LoadStatus::kOk, 3},
        {"count 2 with 1.5 records", image(2, 1, kRecordSize / 2), LoadStatus::kDamaged, 1},
        {"count 1 with 2 records", image(1, 2), LoadStatus::kDamaged, 1},
        {"count 0 with stray bytes", image(0, 0, 3), LoadStatus::kDamaged, 0},
        {"count 3, 3 records and stray bytes", image(3, 3, 5), LoadStatus::kDamaged, 3},
        {"negative count with 3 whole records", image(-1, 3, 10), LoadStatus::kDamaged, 3},
        {"count -32768 with 2 records", image(-32768, 2), LoadStatus::kDamaged, 2},
        {"count 32767 loads when the bytes are there", image(32767, 32767), LoadStatus::kOk, 32767},
        {"count 32767, one record short", image(32767, 32766, 46), LoadStatus::kDamaged, 32766},
        {"a byte past the largest file", image(32767, 32767, 1), LoadStatus::kDamaged, 32767},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        put_file(init_, c.bytes);
        Directory dir;
        // Starting from a directory that is neither empty nor undamaged shows that a read replaces
        // the records and sets the flag both ways, rather than adding to what was there.
        dir.records = {board("left over")};
        dir.damaged = true;
        DirectoryLoad load = directory_read(init_, dir);
        bool damaged = c.status == LoadStatus::kDamaged;
        EXPECT_EQ(load.status, c.status);
        EXPECT_EQ(dir.damaged, damaged);
        ASSERT_EQ(dir.records.size(), c.records);
        for (size_t i = 0; i < c.records; i++) {
            // Record i starts at 2 + 47 * i, so record 1 is bytes 49 to 95. The assertion is fatal
            // so that one shifted read reports one record and not up to 32767.
            ASSERT_EQ(encoded(dir.records[i]), Bytes(c.bytes.begin() + 2 + i * kRecordSize,
                                                     c.bytes.begin() + 2 + (i + 1) * kRecordSize))
                << "record " << i;
        }
        if (damaged) {
            // `rfind` with position 0 can match only at the start, so this asks for a prefix.
            EXPECT_EQ(load.problem.rfind("init is damaged: ", 0), 0u) << load.problem;
            EXPECT_LE(load.problem.size(), 76u) << load.problem;
            EXPECT_EQ(load.problem.find('\n'), std::string::npos);
        } else {
            EXPECT_EQ(load.problem, "");
        }
    }
}

TEST_F(DirectoryFile, EveryTruncationLoadsCleanly) {
    const Bytes good = image(3, 3);
    // The range includes the full size, 2 + 3 * 47 = 143, the one length that must load as whole.
    for (size_t len = 0; len <= good.size(); len++) {
        SCOPED_TRACE("length " + std::to_string(len));
        Bytes cut(good.begin(), good.begin() + static_cast<ptrdiff_t>(len));
        put_file(init_, cut);
        Directory dir;
        DirectoryLoad load = directory_read(init_, dir);
        bool whole = len == good.size();
        EXPECT_EQ(load.status, whole ? LoadStatus::kOk : LoadStatus::kDamaged);
        EXPECT_EQ(dir.damaged, !whole);
        // Lengths 0 and 1 have no full count, and `len - 2` would wrap round as unsigned.
        // Otherwise only whole records count: length 95 gives 93 / 47 = 1, and length 96 gives 2.
        size_t fit = len < 2 ? 0 : (len - 2) / kRecordSize;
        ASSERT_EQ(dir.records.size(), fit);
        for (size_t i = 0; i < fit; i++) {
            EXPECT_EQ(record_name(dir.records[i]), "Board " + std::to_string(i));
        }
    }
}

TEST_F(DirectoryFile, LoadReportsWhatDoesNotOpenOrRead) {
    struct Case {
        const char* note;
        std::string path;
        const char* reason;
    } cases[] = {
        {"no such file", root_ + "/init", std::strerror(ENOENT)},
        {"a folder", sub("init.d"), std::strerror(EISDIR)},
        // Neither may hold the program: a FIFO blocks open(2) until a
        // writer comes, /dev/zero never ends.
        {"a FIFO", fifo(root_ + "/init.fifo"), "not a regular file"},
        {"a link to /dev/zero", link_to("/dev/zero", root_ + "/init.zero"), "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        Directory dir;
        // A failed read must empty the directory too, or the last file's boards would stand in for
        // the missing one.
        dir.records = {board("left over")};
        DirectoryLoad load = directory_read(c.path, dir);
        EXPECT_EQ(load.status, LoadStatus::kMissing);
        EXPECT_NE(load.problem.find(c.reason), std::string::npos) << load.problem;
        EXPECT_TRUE(dir.records.empty());
        EXPECT_FALSE(dir.damaged);
    }
}

TEST_F(DirectoryFile, SaveWritesExactBytesAndReadsBack) {
    // Every round saves over the same path, going from 143 bytes to 2 and then to 49, so bytes of
    // a longer old file left at the end would be seen.
    for (size_t n : {3u, 0u, 1u}) {
        SCOPED_TRACE(std::to_string(n) + " records");
        Directory dir = three_boards();
        dir.records.resize(n);
        ASSERT_EQ(directory_write(init_, dir), "");
        Bytes saved = file_bytes(init_);
        EXPECT_EQ(saved.size(), 2 + kRecordSize * n);
        EXPECT_EQ(saved, image(dir));

        Directory back;
        EXPECT_EQ(directory_read(init_, back).status, LoadStatus::kOk);
        EXPECT_EQ(image(back), saved);
        EXPECT_EQ(entries(root_), std::vector<std::string>{"init"}) << "no temp file left";
    }
}

TEST_F(DirectoryFile, SaveKeepsPermissionBits) {
    // The mask belongs to the whole process, so it is fixed here for a known result and put back
    // at the end. With 022, a new file's 0666 becomes 0644.
    mode_t old_mask = umask(022);
    Directory dir = three_boards();
    ASSERT_EQ(directory_write(init_, dir), "");
    EXPECT_EQ(permission_bits(init_), 0644u) << "a new file: 0666 less the umask";

    // 0400 shows that a file without write permission can still be replaced, and 0666 that the
    // umask is not applied to bits carried over from the old file: 022 would have made it 0644.
    for (mode_t bits : {0640u, 0400u, 0666u}) {
        SCOPED_TRACE(bits);
        ASSERT_EQ(chmod(init_.c_str(), bits), 0);
        ASSERT_EQ(directory_write(init_, dir), "");
        EXPECT_EQ(permission_bits(init_), bits);
    }
    umask(old_mask);
}

TEST_F(DirectoryFile, SaveThroughSymlinksReachesTheTarget) {
    // init -> links/init -> ../data/init, both relative to their own folders.
    sub("data");
    sub("links");
    std::string target = root_ + "/data/init";
    put_file(target, image(1, 1));
    ASSERT_EQ(symlink("../data/init", (root_ + "/links/init").c_str()), 0);
    ASSERT_EQ(symlink("links/init", init_.c_str()), 0);

    Directory dir = three_boards();
    ASSERT_EQ(directory_write(init_, dir), "");
    EXPECT_EQ(file_bytes(target), image(dir));
    struct stat st {};
    ASSERT_EQ(lstat(init_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "init stays a link";
    ASSERT_EQ(lstat((root_ + "/links/init").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "links/init stays a link";
    // The temporary file of a save through links would be looked for beside the target, so that
    // folder is the one listed.
    EXPECT_EQ(entries(root_ + "/data"), std::vector<std::string>{"init"});

    // A link to a file not there yet creates the file.
    std::string fresh = root_ + "/fresh";
    ASSERT_EQ(symlink("data/new", fresh.c_str()), 0);
    ASSERT_EQ(directory_write(fresh, dir), "");
    EXPECT_EQ(file_bytes(root_ + "/data/new"), image(dir));
    ASSERT_EQ(lstat(fresh.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A loop of links is a reason, not a hang.
    ASSERT_EQ(symlink("loop", (root_ + "/loop").c_str()), 0);
    EXPECT_NE(directory_write(root_ + "/loop", dir), "");
}

// A save that fails for real leaves the old file's bytes and no temp file.
void expect_failed_save_keeps(const std::string& path, const std::string& folder) {
    const Bytes old = image(2, 2);
    put_file(path, old);
    // Listed after the old file is put in place and before the save, so any name the save adds or
    // removes makes the lists differ.
    std::vector<std::string> before = entries(folder);
    Directory dir = three_boards();
    std::string reason = directory_write(path, dir);
    EXPECT_NE(reason, "");
    EXPECT_LE(reason.size(), 40u) << reason;
    EXPECT_EQ(file_bytes(path), old);
    EXPECT_EQ(entries(folder), before);
}

TEST_F(DirectoryFile, SaveIntoReadOnlyFolderFails) {
    std::string folder = sub("ro");
    std::string path = folder + "/init";
    // The file has to exist before the folder becomes read-only. The helper then writes it again,
    // which needs permission on the file only, not on the folder.
    put_file(path, image(2, 2));
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    std::string probe = folder + "/probe";
    // Tries the permission instead of asking for the user id: root creates the file despite 0555,
    // and the save would then succeed. The probe is removed and the folder made writable before
    // the test is skipped.
    int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
        close(fd);
        unlink(probe.c_str());
        chmod(folder.c_str(), 0700);
        GTEST_SKIP() << "permissions don't stop writes here (root); "
                        "NameTooLongForTempFileFails and InjectedFailure cover failed saves";
    }
    expect_failed_save_keeps(path, folder);
    // Without write permission on the folder, `TearDown` could not remove the file in it.
    chmod(folder.c_str(), 0700);
}

// The limit for a name is 255 bytes on the usual Linux file systems. The 250-byte name fits, but
// ".dialboard-temp." before it and a dot and six characters after it make 16 + 250 + 7 = 273.
TEST_F(DirectoryFile, NameTooLongForTempFileFails) {
    // The name fits the file system, but the name with the temp suffix does not.
    expect_failed_save_keeps(root_ + "/" + std::string(250, 'i'), root_);
}

TEST_F(DirectoryFile, SaveRefusesMoreRecordsThanTheFileHolds) {
    Directory dir;
    dir.records.resize(kMaxRecords + 1);
    EXPECT_NE(directory_write(init_, dir), "");
    // The refusal comes before anything is created: neither `init` nor a temporary file is left.
    EXPECT_TRUE(entries(root_).empty());
}

TEST_F(DirectoryFile, DamagedFileIsBackedUpNeverOverwritingOne) {
    struct Case {
        const char* note;
        Bytes bytes;
        const char* backup;
    } cases[] = {
        {"first damaged save", image(5, 2), "init.bak"},
        {"second damaged save", image(-1, 1, 3), "init.bak.1"},
        {"init.bak.2 already there (put below)", {0x07}, "init.bak.3"},
    };
    // Stands for a file the program did not make: it must be stepped over and keep its bytes.
    const Bytes hand_made = {'k', 'e', 'e', 'p'};
    // The cases build on each other in one folder, so their order matters: each finds the backups
    // of those before it and must take the next free name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        if (c.backup == std::string("init.bak.3")) put_file(init_ + ".bak.2", hand_made);
        put_file(init_, c.bytes);
        Directory dir;
        ASSERT_EQ(directory_read(init_, dir).status, LoadStatus::kDamaged);
        ASSERT_EQ(directory_write(init_, dir), "");
        EXPECT_FALSE(dir.damaged);
        EXPECT_EQ(file_bytes(root_ + "/" + c.backup), c.bytes);
        Directory back;
        EXPECT_EQ(directory_read(init_, back).status, LoadStatus::kOk);

        // Saved again, now whole: no further backup.
        std::vector<std::string> before = entries(root_);
        // The first save cleared `dir.damaged`, and that flag decides whether a backup is made, so
        // this save must add no name.
        ASSERT_EQ(directory_write(init_, dir), "");
        EXPECT_EQ(entries(root_), before);
    }
    // Checked once more after the last case, since a later save could have written over an earlier
    // backup.
    EXPECT_EQ(file_bytes(init_ + ".bak"), image(5, 2));
    EXPECT_EQ(file_bytes(init_ + ".bak.1"), image(-1, 1, 3));
    EXPECT_EQ(file_bytes(init_ + ".bak.2"), hand_made);
}

// The steps of a save, as the test seam sees them.
std::vector<std::string> g_steps;
// Returning 0 lets the save go on; another value is taken as the errno of a failure at that step.
// The name is copied into a string, so it need not outlive the call.
int record_step(const char* step) {
    g_steps.push_back(step);
    return 0;
}

std::vector<std::string> save_steps(const std::string& path, bool damaged) {
    put_file(path, image(1, 1));
    Directory dir = three_boards();
    // Set by hand although the file itself is whole: the save goes by this flag, and with it
    // reports the backup step as well.
    dir.damaged = damaged;
    g_steps.clear();
    directory_save_step = record_step;
    EXPECT_EQ(directory_write(path, dir), "");
    directory_save_step = nullptr;
    return g_steps;
}

const char* g_fail_at = "";
int fail_step(const char* step) {
    // Fails the one step named by `g_fail_at` and lets the others run, so what was done before it
    // is real and has to be undone.
    return std::strcmp(step, g_fail_at) == 0 ? EIO : 0;
}

TEST_F(DirectoryFile, InjectedFailureAtEachStepKeepsTheOldFile) {
    std::vector<std::string> steps = save_steps(root_ + "/probe", true);
    // Guards the loop below: with few or no steps reported, it would pass while testing next to
    // nothing.
    ASSERT_GE(steps.size(), 7u);
    EXPECT_EQ(steps.front(), "backup");
    // Points just past "rename", so `it < renamed` includes the rename itself. A failure injected
    // there means the file was not replaced.
    auto renamed = std::find(steps.begin(), steps.end(), "rename") + 1;
    ASSERT_LT(renamed, steps.end()) << "a step after the rename";

    const Bytes old = image(2, 1);  // damaged
    for (auto it = steps.begin(); it != steps.end(); ++it) {
        SCOPED_TRACE("fails at " + *it);
        std::string folder = sub("at " + *it);
        std::string path = folder + "/init";
        put_file(path, old);
        Directory dir = three_boards();
        // With the flag set the save makes a backup first, so failures after that step also show
        // whether the backup is taken away again.
        dir.damaged = true;
        // Borrows the text of a string in `steps`, which is not changed while the loop runs.
        g_fail_at = it->c_str();
        directory_save_step = fail_step;
        std::string reason = directory_write(path, dir);
        directory_save_step = nullptr;
        if (it < renamed) {
            EXPECT_NE(reason.find(std::strerror(EIO)), std::string::npos) << reason;
            EXPECT_LE(reason.size(), 40u) << reason;
            EXPECT_EQ(file_bytes(path), old);
            EXPECT_TRUE(dir.damaged) << "the next save still backs it up";
            EXPECT_EQ(entries(folder), std::vector<std::string>{"init"}) << "no temp, no backup";
        } else {
            // Once the rename is done the new file is in place, so a later failure is not
            // reported: a reason here would say that the old file still stands.
            EXPECT_EQ(reason, "") << "the save happened";
            EXPECT_EQ(file_bytes(path), image(dir)) << "already in place";
            EXPECT_FALSE(dir.damaged);
            EXPECT_EQ(entries(folder), (std::vector<std::string>{"init", "init.bak"}));
        }
    }
}

const char* g_die_at = "";
int die_at_step(const char* step) {
    // `_exit` runs no destructors or exit handlers, so nothing in the process tidies up after the
    // save, much as if it had been killed. Status 0 tells the parent that the step was reached.
    if (std::strcmp(step, g_die_at) == 0) _exit(0);
    return 0;
}

TEST_F(DirectoryFile, SaveKilledAtAnyStepLeavesOldOrNewFile) {
    // A damaged directory, so that the save makes its backup first and is
    // killed there too.
    std::vector<std::string> steps = save_steps(root_ + "/probe", true);
    ASSERT_GE(steps.size(), 7u);
    auto renamed = std::find(steps.begin(), steps.end(), "rename") + 1;

    const Bytes old = image(2, 1);  // damaged: one of its two boards is whole
    for (auto it = steps.begin(); it != steps.end(); ++it) {
        SCOPED_TRACE("killed at " + *it);
        std::string folder = sub("at " + *it);
        std::string path = folder + "/init";
        put_file(path, old);
        Directory dir = three_boards();
        dir.damaged = true;
        // Each death needs a process of its own. The child sets the hook in its copy of memory
        // only, so the parent's saves further down run without it.
        pid_t pid = fork();
        ASSERT_GE(pid, 0) << std::strerror(errno);
        if (pid == 0) {
            g_die_at = it->c_str();
            directory_save_step = die_at_step;
            directory_write(path, dir);
            _exit(1);  // the save ran past its step
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Status 1 means the save returned without reaching the step, and a signal means it
        // crashed; either way the checks below would prove nothing.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        // The hook runs before its step is carried out, so a save killed at "rename" still leaves
        // the old file and only later steps find the new one.
        const bool saved = it >= renamed;
        EXPECT_EQ(file_bytes(path), saved ? image(dir) : old);

        // What the next start finds: init loads as the old or the new file,
        // a backup is the old file whole, and anything else is the killed
        // save's temporary file, which nothing reads.
        Directory back;
        EXPECT_EQ(directory_read(path, back).status,
                  saved ? LoadStatus::kOk : LoadStatus::kDamaged);
        // The new file has the three boards; the old one promises two and holds one whole record.
        EXPECT_EQ(back.records.size(), saved ? 3u : 1u);
        int temporary = 0;
        for (const std::string& name : entries(folder)) {
            if (name == "init") continue;
            if (name == "init.bak") {
                EXPECT_EQ(file_bytes(folder + "/init.bak"), old);
                continue;
            }
            EXPECT_EQ(name.rfind(".dialboard-temp.init.", 0), 0u) << name;
            // `journal_sweep` removes only names this function accepts, so a leftover it did not
            // know would stay in the folder for good.
            EXPECT_TRUE(journal_temp_is_ours(name)) << name;
            temporary++;
        }
        EXPECT_LE(temporary, 1);

        // ... and saves over it all as if it had never been killed.
        back.records.push_back(board("Delta", 8, 8, 8));
        EXPECT_EQ(directory_write(path, back), "");
        EXPECT_EQ(file_bytes(path), image(back));
        Directory again;
        EXPECT_EQ(directory_read(path, again).status, LoadStatus::kOk);
        EXPECT_EQ(again.records.size(), back.records.size());
    }
}

// The flag picks the reading. As single bytes, 0x80 to 0x9f are escaped as C1 controls, while 0xa0
// and 0xc7 are kept. As UTF-8, c2 9b is U+009B, a control, so both its bytes are escaped, while c3
// a9 is a letter and stays. A backslash is doubled in the single-byte rows, so an escape can be
// told from the same text typed out. The literals are split before "2J" because a hex escape would
// otherwise take in the 2.
TEST(EscapedText, ControlBytesAreShownNeverSent) {
    const struct {
        std::string in;
        bool utf8;
        std::string out;
    } rows[] = {
        {"plain \xc7 CP437", false, "plain \xc7 CP437"},
        {"\x1b]0;PWNED\x07\x1b[2J", false, "\\x1b]0;PWNED\\x07\\x1b[2J"},
        {std::string("a\0b\x7f\\", 5), false, "a\\x00b\\x7f\\\\"},
        {"\x85\x9b\x80\x9f\xa0", false, "\\x85\\x9b\\x80\\x9f\xa0"},
        // As UTF-8: characters kept, C1 controls and stray bytes escaped.
        {"caf\xc3\xa9 \xc3\x80 \xe2\x94\x80", true, "caf\xc3\xa9 \xc3\x80 \xe2\x94\x80"},
        {"\xc2\x9b"
         "2J \xc2\x85 \x9b \xc3",
         true,
         "\\xc2\\x9b"
         "2J \\xc2\\x85 \\x9b \\xc3"},
        {"\x1b[31m", true, "\\x1b[31m"},
    };
    for (const auto& r : rows) EXPECT_EQ(text_escaped(r.in, r.utf8), r.out) << r.in;
}

}  // namespace
