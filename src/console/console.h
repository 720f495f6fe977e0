// The console: the operations every screen of the program draws with.
//
// One program-wide console holds the screen model, the text path's state,
// the renderer and the key queue. It runs either on a real terminal (or a
// door's descriptors) or headless, for tests: the same operations over the
// same screen model, keys from a script, output bytes kept for inspection.
//
// Coordinates are (column, row), counted from 1. The screen reaches the
// terminal when the program waits for a key (con_read_key) or ends.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>

#include "console/keys.h"
#include "console/render.h"
#include "console/screen.h"
#include "console/telnet.h"
#include "console/terminal.h"
#include "console/textpath.h"

/// How the output encoding is chosen.
enum class CharsetChoice { kAuto, kUtf8, kCp437 };

struct ConsoleOptions {
    int in_fd = 0;
    int out_fd = 1;
    /// kAuto: UTF-8 when output is a terminal and the locale is UTF-8,
    /// CP437 otherwise (a BBS's socket).
    CharsetChoice charset = CharsetChoice::kAuto;
    bool telnet = false;  ///< speak the telnet protocol on the descriptors
};

/// Thrown by con_exit in a headless console, so a test sees the program end.
struct ConsoleExit {
    int status;
    bool input_ended = false;  ///< the keys ran out rather than the program ending
};

struct Console {
    Screen screen;
    uint8_t attr = 0x07;  ///< current attribute of the con_ operations
    TextPath text;
    Renderer renderer;
    KeyDecoder decoder;
    Terminal term;

    std::string input;            ///< bytes read and not yet decoded
    std::deque<uint8_t> ready;    ///< key values decoded and not yet returned
    bool too_small = false;       ///< the terminal shows the size notice
    TelnetLink telnet;            ///< the link speaks telnet (no session: it does not)
    void (*on_wait)() = nullptr;  ///< called each time the key wait starts or wakes

    bool headless = false;
    std::string output;        ///< headless: every byte the renderer produced
    std::string error_output;  ///< headless: what con_exit_with_message wrote
};

/// The program-wide console.
extern Console g_console;

// ---- set-up -----------------------------------------------------------

/// Starts the console on a terminal or a door's descriptors. Returns false
/// (errno set) when the terminal cannot be set up.
bool con_start(const ConsoleOptions& options);

/// Starts a fresh headless console: a clean screen model, no keys, output
/// rendered in `charset` and kept in g_console.output.
void con_start_headless(Charset charset = Charset::kUtf8);

/// Headless: queues key values for con_read_key, as the keyboard gives
/// them (an extended key is 0 followed by its scan code).
void con_push_keys(std::initializer_list<int> keys);
void con_push_keys(std::string_view keys);

/// Ends the program with `status`: the screen is sent, colours reset, the
/// terminal restored. Headless, it throws ConsoleExit instead.
[[noreturn]] void con_exit(int status);

/// Ends the program as con_exit does, then writes `message` to standard
/// error, where it stays above the shell prompt. Headless, the message is
/// kept in g_console.error_output before ConsoleExit is thrown.
[[noreturn]] void con_exit_with_message(int status, std::string_view message);

/// Sends the screen model to the terminal now.
void con_flush();

// ---- the operations the screens draw with ------------------------------

void con_set_attr(int a);         ///< the current attribute becomes the byte `a`
void con_set_color(int c);        ///< foreground and blink from `c`, background kept
void con_clear();                 ///< every cell blank in the current attribute; cursor to (1,1)
void con_clear_eol();             ///< blanks from the cursor to column 80; the cursor stays
void con_goto(int col, int row);  ///< ignored when outside the screen

/// Writes at the cursor in the current attribute; 10, 13, 8 and 7 act as
/// line feed, carriage return, backspace and bell.
void con_write(std::string_view text);

/// Writes every byte as its glyph, control codes included: for text from
/// data files (board names), which must never act on the cursor or bell.
void con_write_glyphs(std::string_view text);

/// Rings the bell.
void con_bell();

/// Waits for one key and returns its code; an extended key returns 0 and
/// the next call its scan code. At end of input the program ends (status 0).
int con_read_key();

// ---- the standard-output text path -------------------------------------

/// Starts a new text (introduction, advertisement): the path's attribute
/// goes back to 0x07 and any half-read escape sequence is dropped.
void con_text_begin();

/// Writes text as to standard output in text mode: each 10 becomes 13 10
/// and ANSI escapes are interpreted. The console's own attribute is untouched.
void con_text_write(std::string_view bytes);

// ---- for tests -------------------------------------------------------

/// The characters of a screen row (1-25) as CP437 bytes.
std::string con_row_text(int row);
/// The attribute of the cell at (col, row).
uint8_t con_attr_at(int col, int row);
