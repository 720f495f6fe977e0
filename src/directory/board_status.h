// Which boards still answer, kept across probes: the status file, one
// plain-text line per address:port, and the rules that merge a probe's
// outcomes into it. Keyed by the address its advertisement gives, not by
// the board's number, so it survives re-imports and renumbering.
//
// The file `board-status` beside init, written whole (the probe's merge
// replaces it through a temporary name under the directory's lock):
//
//   # dialboard board status 1
//   KEY TAB FIRST-SEEN TAB LAST-ANSWERED TAB LAST-TRY TAB TRIES TAB ANSWERS
//       TAB FAILING-SINCE TAB RESULTS TAB SOFTWARE TAB BANNER
//
// KEY is host:port, the host in lower case ([v6]:port for an IPv6
// address); the times are ISO 8601 UTC (2026-03-01T20:14:05Z) or "-" for
// never; TRIES and ANSWERS count the probes that tried it and those it
// answered; FAILING-SINCE is the first of the failed tries since it last
// answered; RESULTS the last 30 results, oldest first, divided by commas
// ("-" for none); SOFTWARE what the banner table named, and BANNER the
// first line of text the board sent. KEY, SOFTWARE and BANNER are
// escaped: a backslash as \\, a byte outside printable ASCII (a tab, a
// control, CP437 art) as \xNN, so that nothing breaks a line or a field.
// Lines are sorted by KEY.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "directory/directory_files.h"

/// Results kept per address.
inline constexpr size_t kBoardResultsKept = 30;

/// "Not answering": this many failed tries in a row, spread over at least
/// kNotAnsweringSeconds. A board is not given up after a bad night.
inline constexpr int kNotAnsweringTries = 3;
inline constexpr int64_t kNotAnsweringSeconds = 48 * 60 * 60;

struct BoardStatusEntry {
    std::string key;            ///< host:port
    int64_t first_seen = 0;     ///< seconds since 1970, UTC; 0: never
    int64_t last_answered = 0;  ///< 0: never
    int64_t last_try = 0;       ///< 0: never tried (only skipped, say)
    int64_t failing_since = 0;  ///< the first failed try since the last answer; 0: none
    long tries = 0;
    long answers = 0;
    std::vector<std::string> results;  ///< result words, oldest first
    std::string software;
    std::string banner;  ///< its bytes as the board sent them
};

struct BoardStatus {
    std::map<std::string, BoardStatusEntry> entries;  ///< by key
};

/// The result words, as the probe names its classes: answered, mail,
/// silent, refused, timeout, no-host, unreachable, reset, skipped.
bool board_status_result_known(std::string_view word);

/// The text of the status file. parse(format(s)) gives s back.
std::string board_status_format(const BoardStatus& status);

/// Reads the text of a status file into `status`. Returns "" when it is
/// whole, else what is wrong with it, naming its first bad line
/// ("line 4: ..."); `status` then holds the lines before it.
std::string board_status_parse(std::string_view text, BoardStatus& status);

/// ISO 8601 UTC, "2026-03-01T20:14:05Z"; "" for 0.
std::string board_status_time(int64_t t);

/// The time `text` names in board_status_time's form; false for anything else.
bool board_status_parse_time(std::string_view text, int64_t& t);

/// What one probe found at one address.
struct BoardStatusOutcome {
    std::string key;
    std::string result;  ///< a result word
    std::string banner;  ///< "" when none came
    std::string software;
};

/// Merges a probe's outcomes, found at `now`: each counts as a try (but
/// a skip), an answer as an answer; the banner and its software are the
/// latest that came; the results keep the last kBoardResultsKept. An
/// address seen for the first time is added.
void board_status_apply(BoardStatus& status, const std::vector<BoardStatusOutcome>& outcomes,
                        int64_t now);

/// Drops the addresses no board has any more (`present` are the keys the
/// directory's boards give), but those another probe has tried since
/// `run_started`, which may know boards this one did not. Returns how many.
int board_status_drop_gone(BoardStatus& status, const std::set<std::string>& present,
                           int64_t run_started);

/// Not answering: the last kNotAnsweringTries tries failed (a skip is no
/// try), the first of the failures since it last answered at least
/// kNotAnsweringSeconds before the last try. Mail counts as a failure: a
/// mail program is no board a caller reaches.
bool board_status_not_answering(const BoardStatusEntry& e);

/// The mark the screens show beside a board.
enum class BoardMark {
    kNeverTried,    ///< no entry, or only skips
    kAnswered,      ///< its last try answered
    kFailing,       ///< its last try failed, not yet long enough to give it up
    kNotAnswering,  ///< board_status_not_answering
};

/// The mark of `e` (null: no entry).
BoardMark board_status_mark(const BoardStatusEntry* e);

/// A board's status as the exports write it, each value a column.
struct BoardStatusColumns {
    std::string status;         ///< its last result word; "" never tried
    std::string last_answered;  ///< ISO 8601 UTC, or ""
    long tries = 0;
    long answers = 0;
    std::string software;
    bool not_answering = false;
};

/// The columns of `e` (null: a board never tried).
BoardStatusColumns board_status_columns(const BoardStatusEntry* e);

/// Where a board's advertisement says it answers.
struct BoardAddress {
    std::string host;  ///< as given, blanks around it taken off; "" for none
    long port =
        0;  ///< as given, else the type's own (Telnet 23, RLogin 513, SSH 22); -1 not a number
    std::string type;  ///< as given ("" is Telnet)
    std::string key;   ///< what the status file knows it by
};

/// The address of a board from its advertisement's contact fields
/// (address, port, type, as advertisement_info reads them).
BoardAddress board_status_address(const std::map<std::string, std::string>& contact);

/// The entry of the board with these contact fields, or null.
const BoardStatusEntry* board_status_find(const BoardStatus& status,
                                          const std::map<std::string, std::string>& contact);

/// True when --prune-silent=DAYS deletes the board of `e` at `now`: it is
/// not answering and has not answered for `days` days (never having
/// answered, since its first failed try). A board never tried, never.
bool board_status_prunable(const BoardStatusEntry& e, int64_t now, int days);

enum class BoardStatusRead {
    kOk,
    kMissing,   ///< no file yet: no board was probed
    kNotAFile,  ///< a FIFO, a folder or a device at the name: never read, never replaced
    kDamaged,   ///< `status` holds the whole lines before the damage
};

/// Reads the status file at `path` (through the data-file guard, whole:
/// no lock is needed, as it is only ever replaced by a rename). `problem`
/// says what is wrong for kNotAFile and kDamaged.
BoardStatusRead board_status_load(const std::string& path, BoardStatus& status,
                                  std::string& problem);
