/*
 * Runs changes to a shared init on real files in a scratch folder, with the lock, the delete
 * record and the stamps in play. The fixture writes boards and advertisements and loads them into
 * `mine` and `stamp`; elsewhere then rewrites init without touching those two, so that the next
 * change starts from a stale view. Advertisement texts carry the board's name, which lets the
 * checks follow a file through renumbering. Crashes are played by a forked child that exits at a
 * chosen step.
 */
#include "directory/change.h"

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
#include "directory/journal.h"
#include "fixtures.h"

namespace {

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
    ScratchDir dir;
    Directory mine;  // what this copy loaded
    // Belongs to `mine`: load and directory_change set the two together, and elsewhere leaves both
    // stale on purpose.
    DirectoryStamp stamp;

    // Tests call this again inside loops, so a board in `without` has its old file removed, not
    // merely left unwritten. Files numbered `count` and above are not touched.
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
        // Stamped before the read: a save falling between the two would then show as a change
        // later, while the other order would pass old records off as current.
        stamp = directory_stamp("init");
        ASSERT_EQ(directory_read("init", mine).status, LoadStatus::kOk);
    }
    // Another copy changes init behind our back.
    void elsewhere(const std::function<void(Directory&)>& edit) {
        // Saves directly, without the folder's lock or a delete record, and renames no
        // advertisement even when `edit` erases a board.
        Directory other;
        ASSERT_EQ(directory_read("init", other).status, LoadStatus::kOk);
        edit(other);
        ASSERT_EQ(directory_write("init", other), "");
    }
    ChangeResult change(ChangeKind kind, int index, const std::string& name = "") {
        DirectoryChange c{kind, index, {}, named(name)};
        // Taken from `mine`, not from the disk: this is what directory_change compares with the
        // fresh record to notice a board that moved. An add passes index -1 and leaves it empty,
        // as it is not compared.
        if (index >= 0 && index < static_cast<int>(mine.records.size()))
            c.chosen = mine.records[static_cast<size_t>(index)];
        return directory_change("init", mine, stamp, c, nullptr);
    }
    Directory on_disk() {
        Directory d;
        // EXPECT, because gtest's ASSERT macros return without a value and so cannot stand in a
        // function that returns one.
        EXPECT_EQ(directory_read("init", d).status, LoadStatus::kOk);
        return d;
    }
    // Every board of init shows its own advertisement, or none.
    void expect_own_advertisements(const std::set<std::string>& without = {}) {
        const Directory d = on_disk();
        for (size_t i = 0; i < d.records.size(); i++) {
            // Looked up by name, not number: when Board 002 has become record 1, file0001 must
            // hold "ad of Board 002".
            const std::string name = record_name(d.records[i]);
            const std::string ad = dir.read(advertisement_file(static_cast<int>(i)));
            EXPECT_EQ(ad, without.count(name) ? "<missing>" : "ad of " + name) << "record " << i;
        }
        // One past the last board: a file left here would mean that the last rename of a delete
        // was not made.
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
    EXPECT_EQ(change(ChangeKind::kDelete, 0).status, ChangeStatus::kDone);
    // After the add `mine` is 001, 002, 003, New. The edit turns index 1 into Two, and the delete
    // then takes Board 001 from index 0.
    EXPECT_EQ(names(on_disk()), (std::vector<std::string>{"Two", "Board 003", "New"}));
    EXPECT_FALSE(directory_changed_on_disk("init", stamp));
}

TEST_F(SharedFolder, AnEditOrDeleteOfABoardThatMovedIsRefused) {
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
    // Each row aims at index 1, which is Board 001 in `mine`. After the erase that index holds
    // Board 002; after resize(1) it is no longer below the count; the other two rows alter the
    // record where it stands.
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
        // The refusal comes before delete_board is reached, so a refused delete must not leave a
        // record for the next start to act on.
        EXPECT_EQ(dir.read(kDeleteRecordName), "<missing>");
    }
}

TEST_F(SharedFolder, ADeleteMovesAdvertisementsAndLeavesNoRecord) {
    // The gaps have to move down too: boards 002 and 004 become records 1 and 3, file0003 becomes
    // file0002 and file0005 becomes file0004. The copy already named file0001.deleted forces the
    // new one to take another name.
    make(6, {2, 4});
    dir.write("file0001.deleted", "an earlier delete");
    EXPECT_EQ(change(ChangeKind::kDelete, 1).status, ChangeStatus::kDone);
    expect_own_advertisements({"Board 002", "Board 004"});
    EXPECT_EQ(dir.read("file0001.deleted"), "an earlier delete");
    EXPECT_EQ(dir.read("file0001.deleted.1"), "ad of Board 001");
    EXPECT_EQ(dir.read(kDeleteRecordName), "<missing>");
}

// The steps a delete can be killed at: its own and the save's.
int g_crash_at = -1;
// Counted by the child in its own copy of memory; the parent's stays at the 0 set before each
// fork.
int g_steps = 0;
void count_step() {
    // Compared before it is raised, so 0 dies at the very first step. _exit runs no destructors,
    // so the record, temporaries and half-made renames stay as a kill would leave them.
    if (g_steps++ == g_crash_at) _exit(0);
}

TEST_F(SharedFolder, ADeleteKilledAtAnyStepIsCompletedAtTheNextStart) {
    // Boards without advertisements around the deleted one and in a run.
    const std::set<int> without = {0, 3, 5, 6};
    // Has no upper bound: each round dies one step later, until the child gets through the whole
    // delete and reports 3.
    for (g_crash_at = 0;; g_crash_at++) {
        SCOPED_TRACE("killed at step " + std::to_string(g_crash_at));
        make(9, without);
        g_steps = 0;
        const pid_t pid = fork();
        if (pid == 0) {
            // Set after the fork, so only the child can be stopped; the parent's directory_recover
            // below runs without these hooks.
            journal_delete_step = [](const char*) { count_step(); };
            directory_save_step = [](const char*) {
                count_step();
                return 0;
            };
            change(ChangeKind::kDelete, 1);
            // Leaves at once, or the child would carry on with the parent's loop and checks. The 3
            // tells a full run from the 0 of count_step.
            _exit(3);  // ran to the end
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const bool finished = WIFEXITED(status) && WEXITSTATUS(status) == 3;

        // The next start, twice over: the second finds nothing to do.
        for (int start = 0; start < 2; start++) {
            EXPECT_EQ(directory_recover("init"), "");
            EXPECT_EQ(dir.read(kDeleteRecordName), "<missing>");
            const size_t count = on_disk().records.size();
            // 9 when the child died before init was replaced, so the delete never happened; 8 when
            // it died after, so the renames had to be completed.
            ASSERT_TRUE(count == 8 || count == 9) << count;
            expect_own_advertisements({"Board 000", "Board 003", "Board 005", "Board 006"});
            if (count == 8) {
                EXPECT_EQ(dir.read("file0001.deleted"), "ad of Board 001");
            }
        }
        // Were it left, the next round's copy would get another name and the check above would
        // read this round's file.
        std::filesystem::remove("file0001.deleted");
        if (finished) break;
    }
    // The loop ends with g_crash_at equal to the number of steps in a full run. The delete has
    // five renames to make: the copy put aside, then the files of boards 2, 4, 7 and 8.
    EXPECT_GT(g_crash_at, 8) << "every rename was a crash point";
}

TEST_F(SharedFolder, ARecordOfADeleteThatNeverReachedInitIsDropped) {
    make(3);
    // The record counts 3 boards before the delete and init still holds 3, so init was never
    // replaced. Recovery then only clears the record, and the .deleted file it names need not
    // exist.
    dir.write(kDeleteRecordName, "dialboard delete\n0\n3\nfile0000.deleted\n111\nend\n");
    EXPECT_EQ(directory_recover("init"), "");
    EXPECT_EQ(dir.read(kDeleteRecordName), "<missing>");
    expect_own_advertisements();
}

TEST_F(SharedFolder, ADamagedRecordIsKeptAndRefusedNamingWhatIsWrong) {
    // init holds 3 boards: each record below would be a delete of one of 4.
    const std::string whole = "dialboard delete\n1\n4\nfile0001.deleted\n1111\nend\n";
    // `says` is a piece of the message that tells this damage from the others. The last row is
    // well formed but does not fit: a delete from 5 boards would leave 4 or 5 in init, not 3.
    struct Row {
        const char* text;
        const char* says;
    } rows[] = {
        {"dialboard delete\n1\n4\nfile0001.del", "cut short"},
        {"dialboard delete\n1\n4\nfile0001.deleted\n1111\n", "no \"end\""},
        {"dialboard delete\n4\n4\nfile0004.deleted\n1111\nend\n", "deletes board 4 of 4"},
        {"dialboard delete\n-1\n4\n-\n1111\nend\n", "not a number"},
        {"dialboard delete\n1\n99999999\n-\n1111\nend\n", "counts 99999999 boards"},
        {"\x7f"
         "ELF\x02\x01\x01 garbage\n",
         "first line"},
        {"", "empty"},
        {"dialboard delete\r\n1\r\n4\r\nfile0001.deleted\r\n1111\r\nend\r\n", "carriage return"},
        {"dialboard delete\n1\n4\nfile0001.deleted\n1111\nend\njunk\n", "after its \"end\""},
        {"dialboard delete\n1\n4\n../file0001.deleted\n1111\nend\n", "line 4"},
        {"dialboard delete\n1\n4\nfile0002.deleted\n1111\nend\n", "line 4"},
        {"dialboard delete\n1\n4\nfile0001.deleted.x\n1111\nend\n", "line 4"},
        {"dialboard delete\n1\n5\nfile0001.deleted\n11111\nend\n", "init holds 3"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::string(row.text)));
        make(3);
        dir.write("file0001", "ad of Board 002");  // as if board 1 of 4 were deleted
        dir.write(kDeleteRecordName, row.text);
        // Recovery, the check that only reads and the lookup of advertisements must all give the
        // refusal, and none may rename on the strength of a bad record.
        for (const std::string& said : {directory_recover("init"), directory_delete_problem("init"),
                                        advertisement_places("init", 3).problem}) {
            EXPECT_EQ(said.find(kDeleteRecordName), 0u) << said;
            EXPECT_NE(said.find(row.says), std::string::npos) << said;
            EXPECT_TRUE(journal_delete_refused(said));
        }
        EXPECT_EQ(dir.read(kDeleteRecordName), row.text) << "kept as it was";
        EXPECT_EQ(dir.read("file0001"), "ad of Board 002") << "nothing renamed";
        EXPECT_EQ(dir.read("file0002"), "ad of Board 002");
        // Even an add, which renames nothing, is stopped: directory_change_held runs the recovery
        // first and gives up before it reads init.
        const ChangeResult refused = change(ChangeKind::kAdd, -1, "New");
        EXPECT_EQ(refused.status, ChangeStatus::kFailed);
        EXPECT_EQ(refused.reason, ".dialboard.delete is damaged (--check)");
        EXPECT_EQ(on_disk().records.size(), 3u);
    }
    // The same record whole is acted on.
    make(3);
    // Puts the files back as they stood before board 1 of 4 was deleted: file0001 is the deleted
    // board's, file0002 and file0003 belong to the boards init now holds at 1 and 2. Recovery has
    // one file to put aside and two to move down.
    dir.write("file0001", "ad of Board 001");
    std::filesystem::remove("file0003");
    for (int i = 1; i < 3; i++) dir.write(advertisement_file(i + 1), "ad of " + fixture_name(i));
    dir.write(kDeleteRecordName, whole);
    EXPECT_EQ(directory_recover("init"), "");
    EXPECT_EQ(dir.read("file0001.deleted"), "ad of Board 001");
    expect_own_advertisements();
}

TEST_F(SharedFolder, SpecialFilesAsTheRecordNeitherBlockNorFeedForEver) {
    make(3);
    struct Row {
        const char* note;
        std::function<void()> plant;
    } rows[] = {
        {"a FIFO", [] { ASSERT_EQ(mkfifo(kDeleteRecordName, 0644), 0); }},
        {"a link to /dev/zero", [] { ASSERT_EQ(symlink("/dev/zero", kDeleteRecordName), 0); }},
        {"a sparse file of 3 GiB",
         [] {
             const int fd = open(kDeleteRecordName, O_WRONLY | O_CREAT, 0644);
             ASSERT_GE(fd, 0);
             // off_t keeps the shift from overflowing an int. The file has the size but no data
             // written, so the row costs next to no disk space.
             ASSERT_EQ(ftruncate(fd, off_t{3} << 30), 0);
             close(fd);
         }},
        {"a folder", [] { ASSERT_EQ(mkdir(kDeleteRecordName, 0755), 0); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        row.plant();
        // That this returns at all is half the test: a plain open of a FIFO for reading waits for
        // a writer, and /dev/zero never comes to an end.
        const std::string said = directory_recover("init");
        EXPECT_TRUE(journal_delete_refused(said)) << said;
        struct stat st;
        // lstat looks at the link itself; stat would follow it to /dev/zero and succeed for the
        // wrong reason.
        EXPECT_EQ(lstat(kDeleteRecordName, &st), 0) << "kept";
        // Frees the name for the next row; for the link this removes the link, not its target.
        std::filesystem::remove(kDeleteRecordName);
    }
}

TEST_F(SharedFolder, APendingDeleteIsReadAsEachBoardsOwnAdvertisement) {
    // A delete of board 1 of 7 killed after the aside and the first rename:
    // boards 2 and 4 (before the delete) had none, board 3 has moved down,
    // boards 5 and 6 have not.
    make(6);
    // Goes one past the boards of make(6), because file0006 still belongs to the time when there
    // were 7.
    for (int i = 0; i < 7; i++) std::filesystem::remove(advertisement_file(i));
    dir.write("file0000", "ad of A");
    dir.write("file0001.deleted", "ad of the deleted");
    dir.write("file0002", "ad of C");
    dir.write("file0005", "ad of E");
    dir.write("file0006", "ad of F");
    // The flags say which of the 7 old boards had a file: 0, 1, 3, 5 and 6. With 6 boards in init
    // the delete is pending, and from 1 on board i was i + 1: board 2 was 3 and is already at
    // file0002, board 4 was 5 and is still at file0005.
    dir.write(kDeleteRecordName, "dialboard delete\n1\n7\nfile0001.deleted\n1101011\nend\n");
    const AdvertisementPlaces places = advertisement_places("init", 6);
    EXPECT_EQ(places.problem, "");
    EXPECT_TRUE(places.pending);
    const std::vector<std::string> want = {"ad of A",   "<missing>", "ad of C",
                                           "<missing>", "ad of E",   "ad of F"};
    // An empty name means that the board has no advertisement, as for boards 1 and 3, which were 2
    // and 4.
    for (int i = 0; i < 6; i++) {
        const std::string file = places.file(i);
        EXPECT_EQ(file.empty() ? "<missing>" : dir.read(file), want[static_cast<size_t>(i)])
            << "board " << i;
    }
    EXPECT_EQ(dir.read(kDeleteRecordName).substr(0, 16), "dialboard delete") << "only read";
    // Completed, each file carries its board's number.
    EXPECT_EQ(directory_recover("init"), "");
    // What was left to do: file0005 becomes file0004, then file0006 becomes file0005. In the other
    // order the first rename would overwrite a file still needed.
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(dir.read(advertisement_file(i)), want[static_cast<size_t>(i)]) << "board " << i;
    EXPECT_FALSE(advertisement_places("init", 6).pending);
}

// The names a SysOp may give files of their own beside the directory's,
// which no sweep of ours may take, and the temporaries our writes make.
const std::set<std::string> kSysopsFiles = {
    "file0003.backup",
    "file0003.AbC123",
    "file0003.old",
    "init.saving-Ab3xYz",
    "init.backup",
    "init.bak",
    ".dialboard-temp",
    ".dialboard-temp.file0001.ab",
    ".dialboard-temp.file0001.ab.xyz1",
    ".dialboard-temp..AbC12!",
};

TEST_F(SharedFolder, OnlyOurOwnTemporariesAreEverSwept) {
    make(4);
    std::vector<std::string> ours;
    for (const char* target : {"init", "file0001"}) {
        std::string temp;
        // Makes the file and hands back an open descriptor; closing it without a rename leaves
        // what a killed write leaves.
        const int fd = journal_temp_make(target, temp);
        ASSERT_GE(fd, 0);
        close(fd);
        EXPECT_TRUE(journal_temp_is_ours(temp)) << temp;
        ours.push_back(temp);
    }
    for (const std::string& name : kSysopsFiles) {
        EXPECT_FALSE(journal_temp_is_ours(name)) << name;
        dir.write(name, "the SysOp's");
    }
    // Named like a temporary, but a folder, which the sweep has to leave alone.
    std::filesystem::create_directory(".dialboard-temp.init.Folder");
    // Every path that sweeps: a start or an import (directory_recover),
    // and each change.
    EXPECT_EQ(directory_recover("init"), "");
    // Checked before the changes below, since each of those runs directory_recover too and would
    // hide a sweep missed here.
    for (const std::string& name : ours) EXPECT_EQ(dir.read(name), "<missing>") << name;
    // Renumbers file0003 to file0002, yet the SysOp's file0003.backup and the like must keep their
    // names.
    ASSERT_EQ(change(ChangeKind::kDelete, 0).status, ChangeStatus::kDone);
    ASSERT_EQ(change(ChangeKind::kAdd, -1, "Added").status, ChangeStatus::kDone);
    for (const std::string& name : kSysopsFiles) EXPECT_EQ(dir.read(name), "the SysOp's") << name;
    EXPECT_TRUE(std::filesystem::is_directory(".dialboard-temp.init.Folder"));
}

// Each delete puts the board's advertisement aside; only the newest
// keep_deleted copies stay, the one just made always among them.
TEST_F(SharedFolder, DeletedCopiesAreBoundedToTheNewest) {
    make(6);
    // Copies of earlier deletes, oldest first by their times.
    const std::vector<std::string> earlier = {"file0009.deleted", "file0000.deleted",
                                              "file0004.deleted.2"};
    for (size_t i = 0; i < earlier.size(); i++) {
        dir.write(earlier[i], "earlier " + std::to_string(i));
        // Sets access and modification times 1000 seconds apart, so the order does not hang on how
        // fast the files were written. It also runs against the numbers: file0009 is the oldest.
        const timespec at[2] = {{1000000000 + static_cast<time_t>(i) * 1000, 0},
                                {1000000000 + static_cast<time_t>(i) * 1000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, earlier[i].c_str(), at, 0), 0);
    }
    dir.write("file0001.deleted.x", "not a copy of ours");
    EXPECT_EQ(
        journal_deleted_copies("init"),
        (std::vector<std::string>{"file0004.deleted.2", "file0000.deleted", "file0009.deleted"}));

    // Keeps 3: with the new copy there are four, so the oldest, file0009.deleted, has to go.
    DirectoryChange c{ChangeKind::kDelete, 2, mine.records[2], {}, 3};
    ASSERT_EQ(directory_change("init", mine, stamp, c, nullptr).status, ChangeStatus::kDone);
    EXPECT_EQ(
        journal_deleted_copies("init"),
        (std::vector<std::string>{"file0002.deleted", "file0004.deleted.2", "file0000.deleted"}));
    EXPECT_EQ(dir.read("file0002.deleted"), "ad of Board 002");
    EXPECT_EQ(dir.read("file0009.deleted"), "<missing>");

    // file0000.deleted is still there when the name is chosen, so the new copy becomes
    // file0000.deleted.1; only then does the limit of 1 remove the older ones.
    c = DirectoryChange{ChangeKind::kDelete, 0, mine.records[0], {}, 1};
    ASSERT_EQ(directory_change("init", mine, stamp, c, nullptr).status, ChangeStatus::kDone);
    EXPECT_EQ(journal_deleted_copies("init"), std::vector<std::string>{"file0000.deleted.1"});
    EXPECT_EQ(dir.read("file0000.deleted.1"), "ad of Board 000");
    EXPECT_EQ(dir.read("file0001.deleted.x"), "not a copy of ours");

    // 0 is a real limit and removes even the copy just made; delete_board takes only a negative
    // number as the default.
    c = DirectoryChange{ChangeKind::kDelete, 0, mine.records[0], {}, 0};
    ASSERT_EQ(directory_change("init", mine, stamp, c, nullptr).status, ChangeStatus::kDone);
    EXPECT_TRUE(journal_deleted_copies("init").empty());
    expect_own_advertisements();
}

TEST_F(SharedFolder, AnInitTheUserCannotWriteIsNeverReplaced) {
    make(2);
    // Opens the folder to everyone, so that nothing but the mode of init can cause the refusal.
    // Renaming a new file over init needs rights on the folder alone, so the mode has to be
    // checked for itself.
    std::filesystem::permissions(dir.path, std::filesystem::perms::all);
    const bool root = geteuid() == 0;
    // As root the file stays root's and writable only by its owner; as a
    // user it is made read-only.
    ASSERT_EQ(chmod("init", root ? 0644 : 0444), 0);
    const std::string bytes = dir.read("init");
    const int status = as_plain_user([&] {
        Directory d;
        if (directory_read("init", d).status != LoadStatus::kOk) return 1;
        d.records.push_back(named("New"));
        // Each return number tells which check failed; 0 means that all passed.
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
    // Equal bytes are not enough: a file put in its place could differ in mode or owner.
    EXPECT_EQ(st.st_mode & 0777, root ? 0644u : 0444u);
    EXPECT_EQ(st.st_uid, geteuid());
}

TEST_F(SharedFolder, AFolderTheUserCannotWriteIsSaidBeforeAnyChange) {
    make(2);
    ASSERT_EQ(chmod(dir.path.c_str(), 0555), 0);
    const int status = as_plain_user([&] {
        if (directory_write_refusal("init").find("the folder is not writable") != 0) return 1;
        // No lock file can be made there: reading goes on without one.
        const DirLock lock = dir_lock("init", LockMode::kShared);
        // The lock must say why it is not held, because directory_change gives that text as its
        // reason.
        if (lock.held() || lock.problem.empty()) return 2;
        return 0;
    });
    EXPECT_EQ(status, 0);
    // With write permission back the same question has to be answered with "", which pins the
    // refusal on the folder's mode.
    chmod(dir.path.c_str(), 0700);
    EXPECT_EQ(directory_write_refusal("init"), "");
}

TEST_F(SharedFolder, ALockHeldElsewhereIsWaitedForAfterSayingSo) {
    make(1);
    // flock locks belong to the open file, not to the process, so this second open stands in for
    // another copy of the program.
    const int other = open(kLockName, O_RDWR | O_CREAT, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_SH), 0);
    // A shared lock goes with another shared one at once.
    bool waited = false;
    {
        // The inner block ends this lock before the exclusive one is asked for, which would
        // otherwise meet it as well.
        const DirLock lock = dir_lock("init", LockMode::kShared, [&] { waited = true; });
    }
    EXPECT_FALSE(waited);
    // An exclusive one waits; the waiting notice is where the user is told,
    // and here lets the other holder go.
    const DirLock lock = dir_lock("init", LockMode::kExclusive, [&] {
        waited = true;
        // Closing the only descriptor drops the shared lock, so the wait can end; a notice given
        // only after the wait would hang the test.
        close(other);
    });
    EXPECT_TRUE(waited);
    EXPECT_TRUE(lock.held());
}

TEST_F(SharedFolder, ALockFileThatIsAFifoIsRefusedAtOnce) {
    make(1);
    std::filesystem::permissions(dir.path, std::filesystem::perms::all);
    // Without write permission the plain user's attempt has to take the path that opens for
    // reading.
    ASSERT_EQ(mkfifo(kLockName, 0444), 0);
    // Another user's node cannot open it for writing and falls back to
    // reading, which for a FIFO would wait for a writer for ever.
    const int status = as_plain_user([] {
        const DirLock lock = dir_lock("init", LockMode::kShared, nullptr, false);
        if (lock.held()) return 1;
        if (lock.problem.find("not a regular file") == std::string::npos) return 2;
        return 0;
    });
    EXPECT_EQ(status, 0);
    // The refusal must hold for an exclusive lock under the test's own user as well, again without
    // waiting.
    const DirLock mine = dir_lock("init", LockMode::kExclusive);
    EXPECT_FALSE(mine.held());
}

TEST_F(SharedFolder, ViewsNoticeAnotherCopysSave) {
    make(3);
    EXPECT_FALSE(directory_changed_on_disk("init", stamp));
    // Returns false with nothing reloaded, as the stamp still matches.
    EXPECT_FALSE(directory_reload_if_changed("init", mine, stamp, nullptr));
    // Same size, same second: a save still replaces the file.
    elsewhere([](Directory& d) { record_set_name(d.records[0], "Board 00X"); });
    EXPECT_TRUE(directory_changed_on_disk("init", stamp));
    // Has to renew the stamp along with the records; with the old one each later check would
    // report a change and read init again.
    EXPECT_TRUE(directory_reload_if_changed("init", mine, stamp, nullptr));
    EXPECT_EQ(record_name(mine.records[0]), "Board 00X");
    EXPECT_FALSE(directory_changed_on_disk("init", stamp));
}

}  // namespace
