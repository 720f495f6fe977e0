// Shared by the screens' tests: a fresh program and console, directories
// of made-up boards, scratch folders for the program's files, and reading
// the screen.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "browse/list_state.h"
#include "console/console.h"
#include "directory/board_status.h"
#include "directory/directory_state.h"
#include "directory/store.h"
#include "door/session_log.h"
#include "door/site_config.h"
#include "door/time_limit.h"
#include "init_image.h"
#include "test_console.h"

/// The name fixture_directory gives record `i`: "Board 000", "Board 001", ...
std::string fixture_name(int i);

/// Every program-wide value afresh: the directory (g_directory, and the
/// store's folder and version read: store_reset), the list's state
/// (g_list), the site's texts (site_reset), the session's log and time
/// (session_log_reset, time_limit_reset) and the console with its hooks
/// (test_console_start).
void fresh_program();

/// A fresh program and console (fresh_program), with `count` boards whose masks
/// `masks(i)` gives (all zero without it).
void fixture_program(int count, const std::function<AttributeBlock(int)>& masks = nullptr);

/// When fixture_status_entry's boards were last tried: 2026-03-01T20:14:05Z.
extern const int64_t kFixtureLastTry;

/// An entry of the status file at `key` whose board_status_mark is `mark`
/// (kNeverTried: one only skipped). Last tried at kFixtureLastTry; kAnswered
/// answered then, its banner naming "Mystic BBS"; kFailing last answered a
/// week before and timed out at the last try; kNotAnswering never answered,
/// failing for 72 hours (silent, silent, refused).
BoardStatusEntry fixture_status_entry(const std::string& key, BoardMark mark);

/// The address fixture_probed gives board `i`: board-I.example.org, port 23.
std::string fixture_board_key(int i);

/// Writes a directory into the current folder whose board i (fixture_name)
/// has an advertisement made for fixture_board_key(i) and, in the status
/// file, fixture_status_entry(key, marks[i]); no line for kNeverTried. No
/// status file at all when `with_status` is false. Then opens it
/// (store_open) into g_directory.
void fixture_probed(const std::vector<BoardMark>& marks, bool with_status = true);

/// A scratch folder that the test works in: made and entered on
/// construction, left and removed on destruction.
struct ScratchDir {
    std::string path;
    std::string previous;
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    /// Writes `bytes` to the file `name` in the folder.
    void write(const std::string& name, const std::string& bytes) const;
    /// The bytes of the file `name`, or "<missing>".
    std::string read(const std::string& name) const;
};

/// Text starting at column `col` of `row`, `len` characters long.
std::string text_at(int col, int row, size_t len);

/// The column where put_centered starts `text`.
inline int centered_column(std::string_view text) {
    return 41 - static_cast<int>(text.size()) / 2;
}

/// Checks that `row` shows `text` where put_centered puts it.
::testing::AssertionResult centered_on(int row, std::string_view text);

/// Runs `body` in a child as an ordinary user when we are root, where
/// permissions would not stop anything. Returns its exit status (99: the
/// user could not be taken on, 100: it did not exit).
int as_plain_user(const std::function<int()>& body);
