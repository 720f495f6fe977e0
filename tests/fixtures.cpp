/*
 * Builds the state that tests start from and reads back what they leave on the console. The
 * in-memory route resets the program's globals and appends records straight to g_directory. The
 * on-disk route writes advertisements, a directory and a status file, then loads them through
 * store_open. That route resets nothing itself and writes wherever store_path points, so the
 * working folder and globals must be set up before it runs.
 */
#include "fixtures.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "directory/advertisement.h"
#include "directory/directory_files.h"

std::string fixture_name(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "Board %03d", i);
    return name;
}

void fresh_program() {
    g_directory = DirectoryState{};
    store_reset();
    g_list = ListState{};
    site_reset();
    session_log_reset();
    time_limit_reset();
    test_console_start();
}

void fixture_program(int count, const std::function<AttributeBlock(int)>& masks) {
    fresh_program();
    for (int i = 0; i < count; i++) {
        BbsRecord r;
        record_set_name(r, fixture_name(i));
        if (masks) r.attributes = masks(i);
        g_directory.directory.records.push_back(r);
    }
}

// Set during static initialisation, so another file's static initialiser that reads it, directly
// or through fixture_status_entry, may still see 0.
const int64_t kFixtureLastTry = [] {
    int64_t t = 0;
    board_status_parse_time("2026-03-01T20:14:05Z", t);
    return t;
}();

// Times are in seconds, counted back from the last try, and results run oldest first. kFailing and
// kNotAnswering differ in failing_since: the last try itself against 72 hours (259200 seconds)
// earlier.
BoardStatusEntry fixture_status_entry(const std::string& key, BoardMark mark) {
    constexpr int64_t kHour = 60 * 60;
    BoardStatusEntry e;
    e.key = key;
    e.first_seen = kFixtureLastTry - 30 * 24 * kHour;
    e.last_try = kFixtureLastTry;
    switch (mark) {
        case BoardMark::kNeverTried: e.results = {"skipped"}; break;
        case BoardMark::kAnswered:
            e.last_answered = kFixtureLastTry;
            e.tries = e.answers = 2;
            e.results = {"answered", "answered"};
            e.software = "Mystic BBS";
            e.banner = "Welcome to Mystic BBS";
            break;
        case BoardMark::kFailing:
            e.last_answered = kFixtureLastTry - 7 * 24 * kHour;
            e.failing_since = kFixtureLastTry;
            e.tries = 2;
            e.answers = 1;
            e.results = {"answered", "timeout"};
            break;
        case BoardMark::kNotAnswering:
            e.failing_since = kFixtureLastTry - 72 * kHour;
            e.tries = 3;
            e.results = {"silent", "silent", "refused"};
            break;
    }
    return e;
}

std::string fixture_board_key(int i) {
    return "board-" + std::to_string(i) + ".example.org:23";
}

void fixture_probed(const std::vector<BoardMark>& marks, bool with_status) {
    Directory dir;
    BoardStatus status;
    for (size_t i = 0; i < marks.size(); i++) {
        const int n = static_cast<int>(i);
        BbsRecord r;
        record_set_name(r, fixture_name(n));
        dir.records.push_back(r);
        const std::string key = fixture_board_key(n);
        // The stream is a temporary, closed at the end of the statement, so the bytes are on file
        // before store_open reads them. The address loses its port: "board-0.example.org:23" is
        // advertised as "board-0.example.org", while the status key keeps ":23".
        std::ofstream(store_path(advertisement_file(n)), std::ios::binary)
            << advertisement_make(fixture_name(n), {{"address", key.substr(0, key.find(':'))}});
        if (marks[i] != BoardMark::kNeverTried)
            status.entries[key] = fixture_status_entry(key, marks[i]);
    }
    EXPECT_EQ(directory_write(store_path(kInitName), dir), "");
    if (with_status)
        std::ofstream(store_path(kBoardStatusName), std::ios::binary)
            << board_status_format(status);
    // Has to come last, since it loads what the steps above wrote.
    EXPECT_EQ(store_open().status, StoreOpen::kOk);
}

ScratchDir::ScratchDir() {
    // A writable array, because mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/dialboard-test.XXXXXX";
    path = mkdtemp(tmpl);
    previous = std::filesystem::current_path();
    std::filesystem::current_path(path);
}

// Leaves the folder before deleting it, and restores the owner's rights first in case a test took
// them away. The error code keeps a failed cleanup from throwing out of the destructor.
ScratchDir::~ScratchDir() {
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path, ignored);
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path + "/" + name, std::ios::binary) << bytes;
}

std::string ScratchDir::read(const std::string& name) const {
    std::ifstream in(path + "/" + name, std::ios::binary);
    if (!in) return "<missing>";
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Columns count from 1, so column 1 is offset 0. A start beyond the row's end makes substr throw.
std::string text_at(int col, int row, size_t len) {
    return con_row_text(row).substr(static_cast<size_t>(col - 1), len);
}

::testing::AssertionResult centered_on(int row, std::string_view text) {
    const std::string line = con_row_text(row);
    // Ten characters start at column 41 - 5 = 36, which is offset 35.
    const size_t at = static_cast<size_t>(centered_column(text) - 1);
    if (line.compare(at, text.size(), text) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "row " << row << " is \"" << line << "\", not \""
                                         << text << "\" from column " << at + 1;
}

int as_plain_user(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        // The group goes first: once the user is no longer root, setegid would be refused.
        if (geteuid() == 0 && (setegid(65534) != 0 || seteuid(65534) != 0)) _exit(99);
        // _exit skips the parent's exit handlers and buffered output copied by fork. Only the low
        // 8 bits of the result survive, and a gtest failure recorded in the body stays in the
        // child, so the body must report through its return value.
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}
