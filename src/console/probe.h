// Asking a caller's terminal what it is, with cursor-position reports.
//
// A caller on a socket may sit at a UTF-8 terminal or at a PC terminal
// program that shows each byte as a CP437 character, and nothing in the
// telnet options tells them apart. So the terminal is asked where its
// cursor is (CSI 6n), once before and once after a two-byte UTF-8
// character: a UTF-8 terminal moves one column, a CP437 one two. Where the
// window's size is not known, the cursor is sent to 999;999 and asked
// again. A terminal that never answers is no ANSI terminal we can ask, and
// gets CP437 as before.
//
// The replies come in among whatever the caller types meanwhile, and a
// read can end inside one. cpr_scan is the pure part: it takes the replies
// out of the input and leaves every other byte, in order, as typed keys.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// A cursor position as a terminal reports it, counted from 1.
struct CursorPos {
    int row = 0;
    int col = 0;
    bool operator==(const CursorPos&) const = default;
};

struct CprScan {
    std::string keys;                ///< bytes that are not part of a reply, in order
    std::vector<CursorPos> replies;  ///< the replies found, in order
    std::string rest;                ///< a tail that may still become a reply; scan it again
                                     ///< with more bytes after it
};

/// Takes up to `wanted` cursor-position reports (ESC [ row ; col R) out of
/// `bytes`. Anything else, another escape sequence such as an arrow key's
/// included, is kept as keys; so is a report beyond `wanted` (a modified F3
/// looks just like one). With `final` false an unfinished sequence at the
/// end is held back in `rest`; with `final` true nothing more is coming and
/// it is keys.
CprScan cpr_scan(std::string_view bytes, int wanted, bool final);

/// The probe's requests: column 1 of the current row, position, a
/// two-byte UTF-8 character, position.
inline constexpr std::string_view kProbeCharset = "\r\x1b[6n\xc3\xa9\x1b[6n";
/// The request for the window's size: as far right and down as it goes,
/// position.
inline constexpr std::string_view kProbeSize = "\x1b[999;999H\x1b[6n";

/// How long the probe waits for its answers, all of them together.
inline constexpr int kProbeWaitMs = 1500;

struct ProbeFinding {
    bool answered = false;   ///< the terminal reported its cursor at all
    bool utf8 = false;       ///< the character took one column
    int cols = 0, rows = 0;  ///< the window's size; 0: not found
};

/// What the replies to kProbeCharset (and then kProbeSize, when
/// `asked_size`) say.
ProbeFinding probe_decide(const std::vector<CursorPos>& replies, bool asked_size);

/// The bytes that take away what the probe drew: column 1 of the row the
/// probe started on (`start`, its first reply), that row erased.
std::string probe_erase(const ProbeFinding& found, const std::vector<CursorPos>& replies);
