// What the user sees when other copies of the program share the folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "browse/list_screen.h"
#include "directory/change.h"
#include "editor/record_editor.h"
#include "fixtures.h"
#include "shell/main_loop.h"
#include "tools/import.h"
#include "ui/directory_view.h"

namespace {

// A folder of `boards` boards, each with its advertisement, loaded as this
// copy starts.
struct Node : ScratchDir {
    explicit Node(int boards) {
        fixture_program(0);
        store_on_wait(directory_view_waiting_notice, nullptr);  // as a session does
        Directory d;
        for (int i = 0; i < boards; i++) {
            BbsRecord r;
            record_set_name(r, fixture_name(i));
            d.records.push_back(r);
            write(advertisement_file(i), "ad of " + fixture_name(i));
        }
        EXPECT_EQ(directory_write("init", d), "");
        load_directory();
    }
    // Another copy deletes or renames a board, as its editor does.
    void elsewhere(ChangeKind kind, int index, const std::string& name = "") {
        Directory d;
        ASSERT_EQ(directory_read("init", d).status, LoadStatus::kOk);
        DirectoryStamp s = directory_stamp("init");
        BbsRecord r = d.records[static_cast<size_t>(index)];
        DirectoryChange c{kind, index, r, r};
        record_set_name(c.record, name);
        ASSERT_EQ(directory_change("init", d, s, c, nullptr).status, ChangeStatus::kDone);
    }
};

std::string text_at(int col, int row, size_t len) {
    // Columns count from 1 and string offsets from 0, so column 5 starts at offset 4.
    return con_row_text(row).substr(static_cast<size_t>(col - 1), len);
}

TEST(Sharing, TheListFollowsInitAndKeepsItsPage) {
    Node node(40);
    int page = 1;
    push_keys({27});
    list_screen(page);
    EXPECT_EQ(text_at(5, 9, 9), "Board 024");

    // Deleting record 0 moves the later boards up one place, so the row that showed Board 024 must
    // now show Board 025, on the same page.
    node.elsewhere(ChangeKind::kDelete, 0);
    push_keys({27});
    list_screen(page);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(text_at(5, 9, 9), "Board 025");
    EXPECT_TRUE(centered_on(6, "Total number of BBS's:  39"));
}

TEST(Sharing, AnAdvertisementIsTheBoardsOwnAfterADeleteElsewhere) {
    Node node(5);
    int page = 0;
    push_keys({0, 80, 0, 80, 13});  // down, down, Enter: Board 002
    const ListCommand command = list_screen(page);
    ASSERT_EQ(command.file, "file0002");

    // Board 002 moves from record 2 to record 1 here, while command still holds the number and
    // file name from before. The advertisement must be found by the board, not by that old number.
    node.elsewhere(ChangeKind::kDelete, 0);
    push_keys({'x'});
    open_advertisement(command);
    EXPECT_EQ(text_at(1, 2, 15), "ad of Board 002");

    // The board itself deleted: no advertisement, the list comes back.
    push_keys({0, 72, 13});  // up: Board 002, now record 1
    const ListCommand again = list_screen(page);
    // Index 1 is Board 002 itself, which moved there with the first delete.
    node.elsewhere(ChangeKind::kDelete, 1);
    push_keys({'x'});
    open_advertisement(again);
    // The 'x' is still queued, which shows that open_advertisement returned without reading a key.
    EXPECT_EQ(keys_left().size(), 1u) << "no key was waited for";
    EXPECT_EQ(con_row_text(2).find("ad of"), std::string::npos);
}

TEST(Sharing, AnEditOfABoardChangedElsewhereIsRefusedWithANotice) {
    Node node(3);
    node.elsewhere(ChangeKind::kEdit, 1, "Renamed");
    const std::string init = node.read("init");
    struct Row {
        const char* note;
        std::function<void()> run;
    } rows[] = {
        {"edit", [] { edit_record(1); }},
        {"delete", [] { delete_record(1); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        // The order matters: load first, then change the file elsewhere, so that this copy's view
        // is stale when the edit or delete runs. The second round also needs a reload to start
        // from the first round's result.
        load_directory();
        node.elsewhere(ChangeKind::kEdit, 1, "Again " + std::string(r.note));
        const std::string before = node.read("init");
        // Input that would carry the action through: a new name for the edit, a yes for the
        // delete. The 'x' after it answers the notice.
        push_keys(std::string_view(r.note[0] == 'e' ? "Mine\r\r" : "y"));
        push_keys({'x'});
        run_until_exit(r.run);
        const std::string notice = "The directory was changed on another node.  Press any key.";
        EXPECT_EQ(text_at(5, 23, notice.size()), notice);
        // The low four bits of a text attribute are the foreground colour; 12 is light red.
        EXPECT_EQ(con_attr_at(5, 23) & 0x0F, 12);
        EXPECT_TRUE(keys_left().empty());
        EXPECT_EQ(node.read("init"), before);
        EXPECT_EQ(record_name(g_directory.directory.records[1]), "Again " + std::string(r.note))
            << "the list is drawn from the fresh file";
    }
}

TEST(Sharing, AnEditingKeySaysAtOnceWhyTheDirectoryCannotBeChanged) {
    Node node(3);
    node.write("intro", "hello");
    std::filesystem::permissions(node.path, std::filesystem::perms::all);
    // An init owned by root is already closed to a plain user's writing at 0644. Run from an
    // ordinary account, the test owns the file, so the owner's write bit has to go too.
    ASSERT_EQ(chmod("init", geteuid() == 0 ? 0644 : 0444), 0);
    const int status = as_plain_user([] {
        fixture_program(0);
        push_keys({' ', 'e'});
        run_until_exit(main_loop);  // the keys run out on the notice
        const std::string notice =
            "Read-only: init is not writable (Permission denied).  Press any key.";
        // The number returned tells which check failed: 1 for the notice's text or place, 2 for
        // its colour.
        if (!centered_on(21, notice)) return 1;
        if ((con_attr_at(centered_column(notice), 21) & 0x0F) != 12) return 2;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

// The lock file's inode is on a line of /proc/locks that starts "->" while
// someone waits for it.
bool someone_waits(ino_t ino) {
    std::ifstream locks("/proc/locks");
    // The colon and the blank fence the number in: inode 123 gives ":123 ", which matches neither
    // 1234 nor 9123.
    const std::string mark = ":" + std::to_string(ino) + " ";
    for (std::string line; std::getline(locks, line);)
        if (line.find("->") != std::string::npos && line.find(mark) != std::string::npos)
            return true;
    return false;
}

TEST(Sharing, AChangeWaitsForAnotherNodeAndSaysSo) {
    Node node(3);
    const int fd = open(kLockName, O_RDWR);
    ASSERT_GE(fd, 0);
    struct stat st;
    ASSERT_EQ(fstat(fd, &st), 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        // Another node holds the lock until this one is seen waiting.
        const int own = open(kLockName, O_RDWR);
        flock(own, LOCK_EX);
        (void)!write(ready[1], "x", 1);
        while (!someone_waits(st.st_ino)) usleep(1000);
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    BbsRecord added;
    record_set_name(added, "Delta");
    EXPECT_EQ(editor_change(DirectoryChange{ChangeKind::kAdd, -1, {}, added}), ChangeStatus::kDone);
    kill(holder, SIGKILL);  // gone by now, unless this copy never waited
    waitpid(holder, nullptr, 0);
    EXPECT_NE(con_row_text(21).find("Waiting for another node"), std::string::npos);
    EXPECT_EQ(directory_count(), 4);
    close(fd);
    close(ready[0]);
    close(ready[1]);
}

// While the SysOp reads a notice, the directory is no one's: at the
// notice's key wait another node could take even the exclusive lock.
struct WaitLook {
    bool at_notice = false;  ///< a key wait came with the notice on the screen
    bool lock_held = false;  ///< a lock was held at it
};
WaitLook g_wait_look;

void look_at_the_lock() {
    if (con_row_text(25).find("has an advertisement already") == std::string::npos) return;
    g_wait_look.at_notice = true;
    const int fd = open(kLockName, O_RDWR | O_CLOEXEC);
    if (fd < 0) return;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) g_wait_look.lock_held = true;
    close(fd);
}

TEST(Sharing, NoLockIsHeldWhileTheSysopReadsANotice) {
    Node node(3);
    // Made on another node while the SysOp typed the address.
    node.write(advertisement_file(1), "made elsewhere");
    g_wait_look = WaitLook{};
    g_console.on_wait = look_at_the_lock;
    // No key for the notice: the wait for it is a real one.
    push_keys(std::string_view("bbs.example.org:2323\rA board\r"));
    EXPECT_TRUE(run_until_exit([] { editor_write_advertisement(1); }).input_ended);
    g_console.on_wait = nullptr;
    EXPECT_TRUE(g_wait_look.at_notice) << "the notice never waited for its key";
    EXPECT_FALSE(g_wait_look.lock_held) << "a lock was held across the notice's key wait";
    EXPECT_EQ(node.read(advertisement_file(1)), "made elsewhere");
}

// The SysOp's own files beside the directory survive a start of the
// editor and an import, which both sweep what killed writes left; only our
// temporaries go.
TEST(Sharing, TheSysopsFilesSurviveAnEditorStartAndAnImport) {
    ScratchDir dir;
    fixture_program(0);
    Directory d;
    for (int i = 0; i < 4; i++) {
        BbsRecord r;
        record_set_name(r, fixture_name(i));
        d.records.push_back(r);
        dir.write(advertisement_file(i), "ad of " + fixture_name(i));
    }
    ASSERT_EQ(directory_write("init", d), "");
    const char* const kTheirs[] = {"file0003.backup", "file0003.AbC123", "file0003.old",
                                   "init.saving-Ab3xYz"};
    const char* const kOurs[] = {".dialboard-temp.file0003.Xy12Zq", ".dialboard-temp.init.AbC123"};
    for (const char* name : kTheirs) dir.write(name, "the SysOp's own");
    for (const char* name : kOurs) dir.write(name, "a killed write's");

    load_directory();  // the editor's start
    for (const char* name : kOurs) EXPECT_EQ(dir.read(name), "<missing>") << name;
    for (const char* name : kOurs) dir.write(name, "a killed write's");
    ImportSource source{"more.csv", "name\nAnother Board\n", dir.path, ImportFormat::kCsv};
    ASSERT_TRUE(import_boards(source).errors.empty());
    for (const char* name : kOurs) EXPECT_EQ(dir.read(name), "<missing>") << name;
    for (const char* name : kTheirs) EXPECT_EQ(dir.read(name), "the SysOp's own") << name;
}

// Descriptors this process has open.
int open_descriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        n++;
    return n;
}

// A caller who hangs up while another node holds the directory is let go
// at once, through the session's one way out, and the lock being waited
// for leaves no descriptor behind: the ending unwinds through the wait.
TEST(Sharing, AHangUpDuringALockWaitEndsTheSessionAndKeepsNothingOpen) {
    Node node(3);
    const int other = open(kLockName, O_RDWR);  // another node's hold on the lock
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    store_on_wait(directory_view_waiting_notice, con_watch_input);  // as a session does
    push_keys("");                                                  // the caller is gone
    const int before = open_descriptors();
    ListCommand command;
    command.file = advertisement_file(1);
    command.record = 1;
    const ConsoleExit e = run_until_exit([&] { open_advertisement(command); });
    store_on_wait(directory_view_waiting_notice, nullptr);
    EXPECT_TRUE(e.input_ended);
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_NE(con_row_text(21).find("Waiting for another node"), std::string::npos);
    close(other);
}

}  // namespace
