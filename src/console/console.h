// The console: the operations every screen of the program draws with.
//
// One program-wide console holds the screen model, the text path's state,
// the renderer and the key queue. It runs on a terminal or a door's
// descriptors; tests run it on a socket pair, the same code all the way.
//
// Coordinates are (column, row), counted from 1. The screen reaches the
// terminal when the program waits for a key (con_read_key) or ends.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "console/ansi.h"
#include "console/colours.h"
#include "console/keys.h"
#include "console/probe.h"
#include "console/render.h"
#include "console/screen.h"
#include "console/telnet.h"
#include "console/terminal.h"
#include "console/typeahead.h"

/// How the output encoding is chosen.
enum class CharsetChoice { kAuto, kUtf8, kCp437 };

inline constexpr int kIdleAuto = -1;
inline constexpr int kIdleDoorSeconds = 5 * 60;
/// The longest an idle caller has to answer the notice.
inline constexpr int kIdleAnswerSeconds = 60;
/// The notice an idle caller gets on row 25.
inline constexpr std::string_view kIdleNotice = "Are you still there? Press any key.";
/// How long a caller's last screen stays up, unless a key is pressed,
/// before con_exit_lingering drops the line.
inline constexpr int kLingerMs = 3000;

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
    /// Where con_exit_with_message writes its message.
    int err_fd = 2;
    /// Called last as the program ends, the terminal already given back;
    /// `input_ended`: the input ended (a hang-up) rather than the program
    /// choosing to. The process exits with `status` when it returns, so a
    /// test's hook throws to see the end instead.
    void (*on_exit)(int status, bool input_ended) = nullptr;
    /// Seconds without a key before the caller is asked whether they are
    /// still there; 0 never. kIdleAuto: kIdleDoorSeconds when input is not
    /// a terminal (a door, where a silent caller holds a node), never on one.
    int idle_seconds = kIdleAuto;
    /// Called when an idle caller has not answered the notice; it ends the
    /// program (the goodbye screen). Null: the program ends with status 0.
    void (*idle_end)() = nullptr;
    /// Speak the telnet protocol on the descriptors as a server. Without it,
    /// input that is not a terminal (a door's) still has telnet commands
    /// taken out.
    bool telnet = false;
};

struct Console {
    Screen screen;
    uint8_t attr = 0x07;  ///< current attribute of the con_ operations
    AnsiInterpreter text;
    Renderer renderer;
    KeyDecoder decoder;
    /// Telnet on the link: as a server (--telnet, a BBS's socket), or taking
    /// the commands out of a door's input; no session on a terminal.
    TelnetLink telnet;
    Terminal term;
    ColourHints colour_hints;      ///< what decides renderer.colours, the charset aside
    int linger_ms = kLingerMs;     ///< see con_exit_lingering
    int idle_ms = 0;               ///< a key's wait before the idle notice; 0 none
    void (*idle_end)() = nullptr;  ///< see ConsoleOptions::idle_end

    Typeahead input;            ///< bytes read and not yet decoded, bounded
    std::deque<uint8_t> ready;  ///< key values decoded and not yet returned
    bool too_small = false;     ///< the terminal shows the size notice
    /// The window's size is the caller's (a tty's, telnet's NAWS, the
    /// probe's), not 80 x 25 assumed.
    bool size_known = false;
    bool probing = false;         ///< con_probe is waiting for answers: no frame goes out
    int64_t last_frame_ms = 0;    ///< when a frame last went out (term_now_ms)
    void (*on_wait)() = nullptr;  ///< called each time the key wait starts or wakes

    int err_fd = 2;
    void (*on_exit)(int status, bool input_ended) = nullptr;
};

/// The program-wide console.
extern Console g_console;

// ---- set-up -----------------------------------------------------------

/// Starts the console on a terminal or a door's descriptors. Returns false
/// (errno set) when the terminal cannot be set up.
bool con_start(const ConsoleOptions& options);

/// Ends the program with `status`: the screen is sent, colours reset, the
/// terminal restored.
[[noreturn]] void con_exit(int status);

/// Ends the program as con_exit does, then writes `message` to standard
/// error, where it stays above the shell prompt.
[[noreturn]] void con_exit_with_message(int status, std::string_view message);

/// Ends the program as con_exit does; but on a caller's socket or pipe (not
/// a terminal of our own) the last screen goes out whole first, cursor and
/// colours as at the end, and stays up for g_console.linger_ms (kLingerMs),
/// or until a key, a hang-up or a signal, before the line drops: a client
/// that closes its window at the drop would otherwise never show it.
[[noreturn]] void con_exit_lingering(int status);

/// Asks the caller's terminal, with cursor-position reports, whether it
/// takes UTF-8 and, unless known already, its size; sets the output's
/// character set (CP437 when nothing answers) and the size found. Waits at
/// most kProbeWaitMs in all; keys typed meanwhile are kept for the key
/// reads (up to kTypeaheadMax bytes: the rest of a flood is dropped, its
/// replies still found), and what the probe drew is erased. `naws_may_come`: we are the
/// telnet server and asked for the window's size; the terminal is asked
/// for it only when that has not come by its first answers. con_start
/// calls it for a caller's link when the character set is kAuto.
void con_probe(bool naws_may_come = false);

/// Sends the screen model to the terminal now.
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

/// Rings the bell.
void con_bell();

/// Waits for one key and returns its code; an extended key returns 0 and
/// the next call its scan code. At end of input the program ends (status 0).
/// A caller idle for g_console.idle_ms gets kIdleNotice on row 25; the key
/// that answers it only takes the notice away (it could otherwise be Esc,
/// and end the session of the caller who said they were there) and the wait
/// goes on. With no answer in kIdleAnswerSeconds (or the idle time, when
/// shorter), g_console.idle_end ends the program.
int con_read_key();

/// Waits for one key and takes the whole of it, an extended key's scan code
/// too: for "press any key" waits, which must never leave half a key to
/// the next screen. Returns the key's code (0 for an extended key).
int con_wait_key();

/// Waits up to `timeout_ms` for input, keeping what comes for the next
/// key read, and ends the program as a hang-up when the input has ended.
/// For waits on something other than the caller (another node's lock), so
/// that a caller who hangs up meanwhile is let go at once.
void con_watch_input(int timeout_ms);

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
