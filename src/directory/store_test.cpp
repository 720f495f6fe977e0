#include "directory/store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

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
