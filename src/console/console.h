// The console: the operations every screen of the program draws with.
//
// One program-wide console (console_state.h, its own) holds the screen
// model, the text path's state, the renderer and the key queue. It runs on
// a terminal or a door's descriptors; tests run it on a socket pair, the
// same code all the way.
//
// Drawing is here; reading keys is key_wait.h's (on input.h), the session's
// end ending.h's, handing the caller's line to another party line.h's. This
// header brings in all the screens use.
//
// Coordinates are (column, row), counted from 1. The screen reaches the
// terminal when the program waits for a key (con_read_key) or ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/colours.h"
#include "console/ending.h"
#include "console/key_wait.h"
#include "console/line.h"

/// How the output encoding is chosen.
enum class CharsetChoice { kAuto, kUtf8, kCp437 };

struct ConsoleOptions {
    int in_fd = 0;
    int out_fd = 1;
    /// kAuto: on a terminal, UTF-8 when the locale is UTF-8; on anything
    /// else (a caller's socket, a BBS's pipe) the caller's terminal is asked
    /// (con_probe), and one that does not answer gets CP437.
    CharsetChoice charset = CharsetChoice::kAuto;
    /// How the PC's colours are sent (see console/colours.h): on a terminal
    /// of our own TERM and COLORTERM tell, on a caller's link telnet's
    /// terminal type and the character set the probe found.
    ColoursChoice colours = ColoursChoice::kAuto;
    /// Where an ending's message goes (con_exit_with_message).
    int err_fd = 2;
    /// Seconds without a key before the caller is asked whether they are
    /// still there; 0 never. kIdleAuto: kIdleDoorSeconds when input is not
    /// a terminal (a door, where a silent caller holds a node), never on one.
    int idle_seconds = kIdleAuto;
    /// Speak the telnet protocol on the descriptors as a server. Without it,
    /// input that is not a terminal (a door's) still has telnet commands
    /// taken out.
    bool telnet = false;
};

// ---- set-up -----------------------------------------------------------

/// Starts the console on a terminal or a door's descriptors. Returns false
/// (errno set) when the terminal cannot be set up. A caller who hangs up
/// while their terminal is asked (con_probe) ends the session (ConsoleEnd).
bool con_start(const ConsoleOptions& options);

/// Sends the screen model to the terminal now (nothing while the line is
/// given away, see line.h).
void con_flush();

// ---- the operations the screens draw with ------------------------------

void con_set_attr(int a);         ///< the current attribute becomes the byte `a`
void con_set_color(int c);        ///< foreground and blink from `c`, background kept
void con_clear();                 ///< every cell blank in the current attribute; cursor to (1,1)
void con_clear_eol();             ///< blanks from the cursor to column 80; the cursor stays
void con_goto(int col, int row);  ///< ignored when outside the screen

/// Shows or hides the terminal's cursor. It is hidden from the start, as
/// most screens have no use for it; the line editor shows it while it
/// reads, and the end of the program shows it again.
void con_show_cursor(bool shown);
/// True while the cursor is shown.
bool con_cursor_shown();

/// Writes at the cursor in the current attribute; 10, 13, 8 and 7 act as
/// line feed, carriage return, backspace and bell.
void con_write(std::string_view text);

/// Writes every byte as its glyph, control codes included: for text from
/// data files (board names), which must never act on the cursor or bell.
void con_write_glyphs(std::string_view text);

/// True when `row` (1-25) shows nothing: every cell a blank glyph on a
/// black background. What a screen asks before it writes over a row of
/// a text it drew.
bool con_row_blank(int row);

/// Rings the bell.
void con_bell();

/// Writes `text` centred on row 25 over the whole row in `attr`, sends it,
/// and leaves the cursor and the current attribute as they were: a notice
/// over whatever screen is up (the caller's last minute).
void con_notice_row(std::string_view text, uint8_t attr);

// ---- the standard-output text path -------------------------------------

/// Starts a new text (introduction, advertisement): the path's attribute
/// goes back to 0x07 and any half-read escape sequence is dropped.
void con_ansi_begin();

/// Writes text as to standard output in text mode: each 10 becomes 13 10
/// and ANSI escapes are interpreted. The console's own attribute is untouched.
void con_ansi_write(std::string_view bytes);

// ---- for tests -------------------------------------------------------

/// The characters of a screen row (1-25) as CP437 bytes.
std::string con_row_text(int row);
/// The attribute of the cell at (col, row).
uint8_t con_attr_at(int col, int row);
