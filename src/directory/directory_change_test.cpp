#include "directory/directory_change.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "directory/dir_lock.h"
#include "fixtures.h"

namespace {

// The fields other than the name keep their defaults, so records made from different names differ
// in their encoded bytes, which is what an edit or delete compares.
BbsRecord named(const std::string& name) {
    BbsRecord r;
    record_set_name(r, name);
    return r;
}

std::vector<std::string> names(const Directory& dir) {
    std::vector<std::string> out;
    for (const BbsRecord& r : dir.records) out.push_back(record_name(r));
    return out;
}

// A folder whose init holds `count` boards "Board 000" ..., each with its
// advertisement "ad of Board NNN" except those listed in `without`.
struct SharedFolder : testing::Test {
    // Files are named here without a folder, both through `dir` and directly as "init", so the
    // scratch folder has to be the working directory.
    ScratchDir dir;
    Directory mine;  // what this copy loaded
    // Belongs with `mine`: both go into each change together and are brought up to date by it.
    DirectoryStamp stamp;

    // May be called again within a test to start over: it rewrites init and the files of boards 0
    // to count - 1, and removes leftovers for the boards in `without`. Files numbered `count` or
    // higher, the asides and a delete record stay as they are, so a test that makes those clears
    // them itself.
    void make(int count, std::set<int> without = {}) {
        Directory d;
        for (int i = 0; i < count; i++) {
            d.records.push_back(named(fixture_name(i)));
            if (without.count(i))
                std::filesystem::remove(advertisement_file(i));
            else
                dir.write(advertisement_file(i), "ad of " + fixture_name(i));
        }
        ASSERT_EQ(directory_write("init", d), "");
        load();
    }
    void load() {
        // The stamp is taken before the read. A save falling between the two then leaves an old
        // stamp, which costs a needless reload; the other order would pass off old contents as
        // current.
        stamp = directory_stamp("init");
        ASSERT_EQ(directory_read("init", mine).status, LoadStatus::kOk);
    }
    // Another copy changes init behind our back.
    void elsewhere(const std::function<void(Directory&)>& edit) {
        // Works on its own Directory and calls directory_write directly, so `mine` and `stamp`
        // stay as they were and are now out of date.
        Directory other;
        ASSERT_EQ(directory_read("init", other).status, LoadStatus::kOk);
        edit(other);
        ASSERT_EQ(directory_write("init", other), "");
    }
    ChangeResult change(ChangeKind kind, int index, const std::string& name = "") {
        // An add reads only the last member and a delete only the index and `chosen`, so the
        // unused ones can stay empty.
        DirectoryChange c{kind, index, {}, named(name)};
        // `chosen` comes from `mine`, not from the disk: after elsewhere() it is the record as the
        // user saw it, and the comparison with the fresh record can fail. An index outside `mine`,
        // such as -1 for an add, leaves it at its defaults.
        if (index >= 0 && index < static_cast<int>(mine.records.size()))
            c.chosen = mine.records[static_cast<size_t>(index)];
        return directory_change("init", mine, stamp, c, nullptr);
    }
    Directory on_disk() {
        Directory d;
        EXPECT_EQ(directory_read("init", d).status, LoadStatus::kOk);
        return d;
    }
    // Every board of init shows its own advertisement, or none.
    void expect_own_advertisements(const std::set<std::string>& without = {}) {
        const Directory d = on_disk();
        for (size_t i = 0; i < d.records.size(); i++) {
            // The advertisement is looked up by the board's present number but judged by its name,
            // so this holds before and after a delete without knowing which boards moved.
            const std::string name = record_name(d.records[i]);
            const std::string ad = dir.read(advertisement_file(static_cast<int>(i)));
            EXPECT_EQ(ad, without.count(name) ? "<missing>" : "ad of " + name) << "record " << i;
        }
        // The number just past the last board must be free. After a delete from 6 boards to 5, a
        // file0005 still there would mean the last rename was not done.
        EXPECT_EQ(dir.read(advertisement_file(static_cast<int>(d.records.size()))), "<missing>");
    }
};

TEST_F(SharedFolder, ChangesApplyToTheFileAsItIsNow) {
    make(4);
    elsewhere([](Directory& d) { d.records.erase(d.records.begin()); });  // Board 000 gone

    // An add appends to what is there now: the other copy's delete stays.
    EXPECT_EQ(change(ChangeKind::kAdd, -1, "New").status, ChangeStatus::kDone);
    EXPECT_EQ(names(on_disk()),
              (std::vector<std::string>{"Board 001", "Board 002", "Board 003", "New"}));
    EXPECT_EQ(names(mine), names(on_disk()));

    // With the directory reloaded by the change, an edit and a delete of the
    // record as it now stands go through.
    EXPECT_EQ(change(ChangeKind::kEdit, 1, "Two").status, ChangeStatus::kDone);
    // Index 1 was Board 002 and is now "Two"; index 0 is Board 001, which goes. Both pass the byte
    // comparison only because the change before them left the fresh records in `mine`.
    EXPECT_EQ(change(ChangeKind::kDelete, 0).status, ChangeStatus::kDone);
    EXPECT_EQ(names(on_disk()), (std::vector<std::string>{"Two", "Board 003", "New"}));
    EXPECT_FALSE(directory_changed_on_disk("init", stamp));
}

TEST_F(SharedFolder, AnEditOrDeleteOfABoardThatMovedIsRefused) {
    // Each row changes init so that record 1 no longer holds the bytes this copy loaded. Dropping
    // board 0 puts Board 002 there, the category row keeps the name but alters another field, and
    // resizing to 1 leaves no record 1 at all.
    struct Row {
        const char* note;
        ChangeKind kind;
        std::function<void(Directory&)> other;
    } rows[] = {
        {"edit after the board moved down", ChangeKind::kEdit,
         [](Directory& d) { d.records.erase(d.records.begin()); }},
        {"delete after the board moved down", ChangeKind::kDelete,
         [](Directory& d) { d.records.erase(d.records.begin()); }},
        {"edit after the board was renamed", ChangeKind::kEdit,
         [](Directory& d) { record_set_name(d.records[1], "Renamed"); }},
        {"delete after its categories changed", ChangeKind::kDelete,
         [](Directory& d) { d.records[1].attributes.page0_mask = 8; }},
        {"delete of a board past the end", ChangeKind::kDelete,
         [](Directory& d) { d.records.resize(1); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        make(3);
        elsewhere(r.other);
        const Directory before = on_disk();
        const std::string bytes = dir.read("init");
        EXPECT_EQ(change(r.kind, 1, "Mine").status, ChangeStatus::kChangedElsewhere);
        EXPECT_EQ(dir.read("init"), bytes);
        EXPECT_EQ(names(mine), names(before)) << "the list is drawn from the fresh file";
        EXPECT_FALSE(directory_changed_on_disk("init", stamp));
        // The refusal comes before the delete record is written, so there is nothing for a later
        // start to recover.
        EXPECT_EQ(dir.read(kDeleteRecordName), "<missing>");
    }
}

TEST_F(SharedFolder, ADeleteMovesAdvertisementsAndLeavesNoRecord) {
    // The marks are 110101. Deleting board 1 puts file0001 aside, then moves file0003 to file0002
    // and file0005 to file0004; boards 2 and 4 have no file and are passed over.
    make(6, {2, 4});
    // Takes the first aside name, so the delete has to choose file0001.deleted.1 and leave the
    // earlier one alone.
    dir.write("file0001.deleted", "an earlier delete");
    EXPECT_EQ(change(ChangeKind::kDelete, 1).status, ChangeStatus::kDone);
    expect_own_advertisements({"Board 002", "Board 004"});
    EXPECT_EQ(dir.read("file0001.deleted"), "an earlier delete");
    EXPECT_EQ(dir.read("file0001.deleted.1"), "ad of Board 001");
    EXPECT_EQ(dir.read(kDeleteRecordName), "<missing>");
}

// The steps a delete can be killed at: its own and the save's.
int g_crash_at = -1;
// Steps reached so far in this round. The count is compared before it is raised, so g_crash_at = 0
// stops at the very first step.
int g_steps = 0;
void count_step() {
    // _exit runs no destructors or exit handlers, so the record and half-moved files stay as a
    // kill would leave them. Status 0 tells this apart from the 3 of a child that ran to the end.
    if (g_steps++ == g_crash_at) _exit(0);
}

TEST_F(SharedFolder, ADeleteKilledAtAnyStepIsCompletedAtTheNextStart) {
    // Boards without advertisements around the deleted one and in a run.
    const std::set<int> without = {0, 3, 5, 6};
    // The number of steps is not fixed beforehand: the loop kills one step later each round until
    // a child gets through the whole delete.
    for (g_crash_at = 0;; g_crash_at++) {
        SCOPED_TRACE("killed at step " + std::to_string(g_crash_at));
        make(9, without);
        g_steps = 0;
        const pid_t pid = fork();
        if (pid == 0) {
            // The hooks are set in the child only, so make() and directory_recover in the parent
            // run without being counted or killed.
            directory_delete_step = [](const char*) { count_step(); };
            directory_save_step = [](const char*) {
                count_step();
                return 0;
            };
            change(ChangeKind::kDelete, 1);
            _exit(3);  // ran to the end
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 3;

        // The next start, twice over: the second finds nothing to do.
        for (int start = 0; start < 2; start++) {
            EXPECT_EQ(directory_recover("init"), "");
            EXPECT_EQ(dir.read(kDeleteRecordName), "<missing>");
            // 9 means the child died before init was replaced, and recovery only drops the record;
            // 8 means init was already replaced, and recovery finishes the renames. Both are
            // right, as long as the advertisements match the boards that are left.
            const size_t count = on_disk().records.size();
            ASSERT_TRUE(count == 8 || count == 9) << count;
            expect_own_advertisements({"Board 000", "Board 003", "Board 005", "Board 006"});
            if (count == 8) {
                EXPECT_EQ(dir.read("file0001.deleted"), "ad of Board 001");
            }
        }
        // A leftover aside would make the next round choose file0001.deleted.1, and the check
        // above would then pass on the old file.
        std::filesystem::remove("file0001.deleted");
        if (finished) break;
    }
    // The delete has 8 steps of its own: record, save, aside, four renames (boards 2, 4, 7 and 8)
    // and unrecord. More than 8 therefore also shows that steps inside the save were counted.
    EXPECT_GT(g_crash_at, 8) << "every rename was a crash point";
}

TEST_F(SharedFolder, ARecordOfADeleteThatNeverReachedInitIsDropped) {
    make(3);
    // A record without its last line, one whose count init does not match,
    // and one that would put a file outside the folder: none may move a file.
    for (const std::string& text :
         {std::string("dialboard delete\n0\n4\nfile0000.deleted\n1111\n"),
          std::string("dialboard delete\n0\n3\nfile0000.deleted\n111\nend\n"),
          std::string("dialboard delete\n0\n4\n../outside\n1111\nend\n")}) {
        dir.write(kDeleteRecordName, text);
        EXPECT_EQ(directory_recover("init"), "");
        EXPECT_EQ(dir.read(kDeleteRecordName), "<missing>");
        expect_own_advertisements();
    }
}

TEST_F(SharedFolder, StaleTemporariesOfTheSaveAndNothingElseAreRemoved) {
    make(1);
    const std::set<std::string> stale = {"init.saving-Ab3xYz", "init.saving-000000"};
    const std::set<std::string> kept = {
        "init.backup",          // a user's own file
        "init.saving-abc",      // not six characters
        "init.saving-ab.xyz",   // not of mkstemp's alphabet
        "init.saving-Ab3xYz1",  // one too many
        "other.saving-Ab3xYz",  // another file's
        "init.bak",
        "file0000",
    };
    for (const std::string& name : stale) dir.write(name, "x");
    for (const std::string& name : kept) dir.write(name, "x");
    // "Folder" is six letters, so the name fits the pattern and only the test for a regular file
    // keeps it.
    std::filesystem::create_directory("init.saving-Folder");
    EXPECT_EQ(directory_remove_stale_temps("init"), 2);
    for (const std::string& name : stale) EXPECT_EQ(dir.read(name), "<missing>") << name;
    for (const std::string& name : kept) EXPECT_NE(dir.read(name), "<missing>") << name;
    EXPECT_TRUE(std::filesystem::is_directory("init.saving-Folder"));
    // Only the first two bytes are really compared, as the rest is taken from the same file. The
    // explicit length 2 keeps the zero byte in the string.
    EXPECT_EQ(dir.read("init"), std::string("\x01\x00", 2) + dir.read("init").substr(2));
}

TEST_F(SharedFolder, AnInitTheUserCannotWriteIsNeverReplaced) {
    make(2);
    // With the folder open to everyone, the lock file and a temporary could be made there, so the
    // mode of init is the only ground left for refusing.
    std::filesystem::permissions(dir.path, std::filesystem::perms::all);
    const bool root = geteuid() == 0;
    // As root the file stays root's and writable only by its owner; as a
    // user it is made read-only.
    ASSERT_EQ(chmod("init", root ? 0644 : 0444), 0);
    const std::string bytes = dir.read("init");
    // Each number returned names the check that failed; 0 means they all held.
    const int status = as_plain_user([&] {
        Directory d;
        if (directory_read("init", d).status != LoadStatus::kOk) return 1;
        d.records.push_back(named("New"));
        if (directory_write("init", d) != "Permission denied") return 2;
        if (directory_write_refusal("init").find("init is not writable") != 0) return 3;
        DirectoryStamp s = directory_stamp("init");
        const ChangeResult r = directory_change(
            "init", d, s, DirectoryChange{ChangeKind::kAdd, -1, {}, named("X")}, nullptr);
        if (r.status != ChangeStatus::kFailed || r.reason != "Permission denied") return 4;
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(dir.read("init"), bytes);
    struct stat st;
    ASSERT_EQ(stat("init", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, root ? 0644u : 0444u);
    // A save that replaced the file as the plain user would leave that user as its owner, even
    // with the same bytes and mode.
    EXPECT_EQ(st.st_uid, geteuid());
}

TEST_F(SharedFolder, AFolderTheUserCannotWriteIsSaidBeforeAnyChange) {
    make(2);
    ASSERT_EQ(chmod(dir.path.c_str(), 0555), 0);
    const int status = as_plain_user([&] {
        if (directory_write_refusal("init").find("the folder is not writable") != 0) return 1;
        // No lock file can be made there: reading goes on without one.
        const DirLock lock = dir_lock("init", LockMode::kShared);
        if (lock.held() || lock.problem.empty()) return 2;
        return 0;
    });
    EXPECT_EQ(status, 0);
    // Gives the owner write permission back, so that the last check can succeed and the folder can
    // be emptied.
    chmod(dir.path.c_str(), 0700);
    EXPECT_EQ(directory_write_refusal("init"), "");
}

TEST_F(SharedFolder, ALockHeldElsewhereIsWaitedForAfterSayingSo) {
    make(1);
    const int other = open(kLockFileName, O_RDWR | O_CREAT, 0644);
    ASSERT_GE(other, 0);
    // flock ties a lock to the open file, not to the process, so this descriptor conflicts with
    // dir_lock's own just as another copy's would.
    ASSERT_EQ(flock(other, LOCK_SH), 0);
    // A shared lock goes with another shared one at once.
    bool waited = false;
    {
        // Released at the end of this block. Still held, it would block the exclusive lock below
        // even after `other` is closed.
        const DirLock lock = dir_lock("init", LockMode::kShared, [&] { waited = true; });
    }
    EXPECT_FALSE(waited);
    // An exclusive one waits; the waiting notice is where the user is told,
    // and here lets the other holder go.
    const DirLock lock = dir_lock("init", LockMode::kExclusive, [&] {
        waited = true;
        // Closing the only descriptor drops its lock. The callback therefore has to run before the
        // blocking wait, or this test would hang.
        close(other);
    });
    EXPECT_TRUE(waited);
    EXPECT_TRUE(lock.held());
}

TEST_F(SharedFolder, ViewsNoticeAnotherCopysSave) {
    make(3);
    EXPECT_FALSE(directory_changed_on_disk("init", stamp));
    EXPECT_FALSE(directory_reload_if_changed("init", mine, stamp, nullptr));
    // Same size, same second: a save still replaces the file.
    elsewhere([](Directory& d) { record_set_name(d.records[0], "Board 00X"); });
    EXPECT_TRUE(directory_changed_on_disk("init", stamp));
    // The reload renews `stamp` along with `mine`; otherwise each later check would report the
    // same save again.
    EXPECT_TRUE(directory_reload_if_changed("init", mine, stamp, nullptr));
    EXPECT_EQ(record_name(mine.records[0]), "Board 00X");
    EXPECT_FALSE(directory_changed_on_disk("init", stamp));
}

}  // namespace
