#include "directory/store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "directory/advertisement.h"
#include "directory/dir_lock.h"
#include "directory/journal.h"
#include "fixtures.h"

namespace {

void write_boards(const ScratchDir& d, int count) {
    Directory dir;
    for (int i = 0; i < count; i++) {
        BbsRecord r;
        record_set_name(r, fixture_name(i));
        dir.records.push_back(r);
        d.write(advertisement_file(i), "ad of " + fixture_name(i));
    }
    ASSERT_EQ(directory_write("init", dir), "");
}

// True when another copy could take the folder's lock exclusively now.
bool lock_free() {
    const int fd = open(kLockName, O_RDWR | O_CLOEXEC);
    if (fd < 0) return true;
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

std::atomic<bool> g_told{false};

// Waits up to ten seconds for `done`, looking again every few ms.
bool wait_for(const std::atomic<bool>& done) {
    for (int i = 0; i < 2000 && !done; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done;
}

// A reader beside a writer that holds the lock half-way through an import
// waits, says so, and reads the directory as the writer left it: every
// board with its own advertisement, no import in progress.
TEST(Store, AReaderWaitsForTheWriterAndSeesItsWholeChange) {
    ScratchDir d;
    write_boards(d, 3);
    DirLock writer = dir_lock("init", LockMode::kExclusive);
    ASSERT_TRUE(writer.held());
    // Half-way: the record made, the new board's advertisement written,
    // init not yet saved.
    ASSERT_EQ(journal_import_write("init", 3, 1), 0);
    d.write(advertisement_file(3), "ad of " + fixture_name(3));

    std::atomic<bool> read{false};
    g_told = false;
    store_reset();
    store_on_wait([] { g_told = true; }, nullptr);
    DirectorySnapshot snap;
    bool held = false;
    std::thread reader([&] {
        store_read([&](const DirectorySnapshot& s) {
            snap = s;
            held = !lock_free();
        });
        read = true;
    });
    ASSERT_TRUE(wait_for(g_told)) << "the reader never said it waited";
    EXPECT_FALSE(read) << "the reader read while the writer held the lock";
    write_boards(d, 4);
    ASSERT_EQ(journal_import_remove("init"), 0);
    writer = DirLock{};
    reader.join();
    store_reset();

    EXPECT_TRUE(snap.waited);
    EXPECT_FALSE(snap.import_pending);
    EXPECT_EQ(snap.load.status, LoadStatus::kOk);
    ASSERT_EQ(snap.directory.records.size(), 4u);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(d.read(snap.advertisement(i)), "ad of " + fixture_name(i));
    EXPECT_TRUE(held) << "the lock is held while the reading is used";
    EXPECT_TRUE(lock_free()) << "and given up after it";
}

// Without a lock file no copy has changed the folder: the reader reads at
// once and makes no file.
TEST(Store, ReadingWithoutALockFileMakesNoFile) {
    ScratchDir d;
    write_boards(d, 2);
    store_reset();
    bool waited = true;
    size_t boards = 0;
    store_read([&](const DirectorySnapshot& snap) {
        waited = snap.waited;
        boards = snap.directory.records.size();
    });
    EXPECT_FALSE(waited);
    EXPECT_EQ(boards, 2u);
    EXPECT_EQ(d.read(kLockName), "<missing>");
}

}  // namespace

namespace {

// The folder's names last changed long ago: the store's reading of the
// marks is settled, to be read again only when something changes.
void folder_still() {
    const timespec long_ago[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, ".", long_ago, 0), 0);
}

// An advertisement made again as an import makes it: a new file renamed in.
void renamed_in(const std::string& name, const std::string& bytes) {
    std::ofstream("new-ad", std::ios::binary) << bytes;
    ASSERT_EQ(rename("new-ad", name.c_str()), 0);
}

std::string made_for(int board, int address_of) {
    const std::string key = fixture_board_key(address_of);
    return advertisement_make(fixture_name(board), {{"address", key.substr(0, key.find(':'))}});
}

// The marks are read once per version of init, of the status file and of
// the folder's names: a list drawn again reads no advertisement, but each
// change the probe, another node or an import makes is seen.
TEST(Store, BoardMarksAreReadAgainOnlyWhenTheirFilesChange) {
    using M = BoardMark;
    ScratchDir d;
    fresh_program();
    fixture_probed({M::kAnswered, M::kNotAnswering, M::kNeverTried});
    EXPECT_EQ(store_board_marks(),
              (std::vector<M>{M::kAnswered, M::kNotAnswering, M::kNeverTried}));
    ASSERT_TRUE(store_board_status(0));
    EXPECT_EQ(store_board_status(0)->software, "Mystic BBS");
    EXPECT_FALSE(store_board_status(2)) << "no line for its address";
    EXPECT_FALSE(store_board_status(3));
    EXPECT_FALSE(store_board_status(-1));

    // Written over in place, an advertisement changes no name: not read again.
    folder_still();
    store_board_marks();
    std::ofstream(advertisement_file(0), std::ios::binary | std::ios::trunc) << made_for(0, 1);
    EXPECT_EQ(store_board_marks()[0], M::kAnswered);

    // The probe's new status file is read, and the advertisements with it.
    const StatusUpdate u = store_update_status([](BoardStatus& s) {
        s.entries[fixture_board_key(2)] = fixture_status_entry(fixture_board_key(2), M::kAnswered);
    });
    ASSERT_EQ(u.error, "");
    EXPECT_EQ(store_board_marks(),
              (std::vector<M>{M::kNotAnswering, M::kNotAnswering, M::kAnswered}));

    // An advertisement made again under a new name and renamed in.
    folder_still();
    store_board_marks();
    renamed_in(advertisement_file(1), made_for(1, 0));
    EXPECT_EQ(store_board_marks()[1], M::kAnswered);

    // Another node's change to init: the boards as they are now.
    folder_still();
    store_board_marks();
    Directory four = g_directory.directory;
    four.records.push_back(four.records[0]);
    ASSERT_EQ(directory_write(kInitName, four), "");
    EXPECT_EQ(store_board_marks().size(), 4u);
    EXPECT_EQ(g_directory.directory.records.size(), 4u);

    // Without a status file there is nothing to read.
    ASSERT_EQ(unlink(kBoardStatusName), 0);
    EXPECT_TRUE(store_board_marks().empty());
    EXPECT_FALSE(store_board_status(0));
}

}  // namespace
