#include "directory/directory_snapshot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "directory/import_record.h"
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

// Waits up to ten seconds for `done`, looking again every few ms.
bool wait_for(const std::atomic<bool>& done) {
    for (int i = 0; i < 2000 && !done; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done;
}

// A reader beside a writer that holds the lock half-way through an import
// waits, says so, and reads the directory as the writer left it: every
// board with its own advertisement, no import in progress.
TEST(DirectorySnapshot, AReaderWaitsForTheWriterAndSeesItsWholeChange) {
    ScratchDir d;
    write_boards(d, 3);
    DirLock writer = dir_lock("init", LockMode::kExclusive);
    ASSERT_TRUE(writer.held());
    // Half-way: the record made, the new board's advertisement written,
    // init not yet saved.
    ASSERT_EQ(import_record_write("init", 3, 1), 0);
    d.write(advertisement_file(3), "ad of " + fixture_name(3));

    std::atomic<bool> told{false}, read{false};
    DirectorySnapshot snap;
    std::thread reader([&] {
        snap = directory_snapshot("init", [&] { told = true; });
        read = true;
    });
    ASSERT_TRUE(wait_for(told)) << "the reader never said it waited";
    EXPECT_FALSE(read) << "the reader read while the writer held the lock";
    write_boards(d, 4);
    ASSERT_EQ(import_record_remove("init"), 0);
    writer = DirLock{};
    reader.join();

    EXPECT_TRUE(snap.waited);
    EXPECT_FALSE(snap.import_pending);
    EXPECT_EQ(snap.load.status, LoadStatus::kOk);
    ASSERT_EQ(snap.directory.records.size(), 4u);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(d.read(snap.advertisement(i)), "ad of " + fixture_name(i));
    EXPECT_TRUE(snap.lock.held()) << "the lock is held while the snapshot lives";
}

// Without a lock file no copy has changed the folder: the reader reads at
// once and makes no file.
TEST(DirectorySnapshot, WithoutALockFileItReadsAndMakesNoFile) {
    ScratchDir d;
    write_boards(d, 2);
    const DirectorySnapshot snap = directory_snapshot("init");
    EXPECT_FALSE(snap.waited);
    EXPECT_FALSE(snap.lock.held());
    EXPECT_EQ(snap.directory.records.size(), 2u);
    EXPECT_EQ(d.read(kLockFileName), "<missing>");
}

}  // namespace
