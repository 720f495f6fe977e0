// The console's own state, shared by the console's files and nothing else:
// the screens reach it only through the con_* operations (console.h).
// Tests and the fuzz targets may look inside.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "console/ansi.h"
#include "console/colours.h"
#include "console/ending.h"
#include "console/keys.h"
#include "console/render.h"
#include "console/screen.h"
#include "console/telnet.h"
#include "console/terminal.h"
#include "console/typeahead.h"

/// The longest a burst of typed-ahead keys may hold the screen back: a held
/// key still shows movement.
inline constexpr int kTypeaheadFrameMs = 250;

struct Console {
    Terminal term;

    // Drawing (console.cpp).
    Screen screen;
    uint8_t attr = 0x07;  ///< current attribute of the con_ operations
    AnsiInterpreter text;
    Renderer renderer;
    ColourHints colour_hints;  ///< what decides renderer.colours, the charset aside
    bool too_small = false;    ///< the terminal shows the size notice
    /// The window's size is the caller's (a tty's, telnet's NAWS, the
    /// probe's), not 80 x 25 assumed.
    bool size_known = false;
    bool probing = false;  ///< con_probe is waiting for answers: no frame goes out
    int frames = 0;        ///< frames sent (each con_flush that sent bytes), for tests
    /// What the input learnt (a window's size, the terminal's type) wants
    /// the screen sent again: the key wait flushes it.
    bool repaint_due = false;

    // Input (input.cpp): bytes to keys.
    KeyDecoder decoder;
    /// Telnet on the link: as a server (--telnet, a BBS's socket), or taking
    /// the commands out of a door's input; no session on a terminal.
    TelnetLink telnet;
    Typeahead input;            ///< bytes read and not yet decoded, bounded
    std::deque<uint8_t> ready;  ///< key values decoded and not yet returned

    // The key wait (key_wait.cpp).
    int idle_ms = 0;  ///< a key's wait before the idle notice; 0 none
    /// When the keys now being worked through came: the frame is held back
    /// for typeahead at most frame_hold_ms from then (see con_read_key).
    int64_t burst_from_ms = 0;
    int frame_hold_ms = kTypeaheadFrameMs;
    void (*on_wait)() = nullptr;  ///< called each time the key wait starts or wakes

    // The end (leave.cpp).
    int linger_ms = kLingerMs;  ///< see con_leave
    int err_fd = 2;
    bool ending = false;  ///< con_leave runs: nothing ends the session twice

    // The caller's line handed over (line.cpp).
    bool line_given = false;
    std::string line_out;        ///< wire bytes for the terminal that it has not taken yet
    int64_t line_out_since = 0;  ///< when the terminal last took any of them
    /// The other party had the terminal: its modes go back (con_modes_back)
    /// before the next frame.
    bool modes_due = false;
};

/// The program-wide console.
extern Console g_console;

// ---- shared by the console's files --------------------------------------

/// Sends bytes to the terminal (telnet-wrapped on a server link). When the
/// other side is gone the session ends (ConsoleEnd, kHangUp; kSignal when
/// a fatal signal stopped the write), unless it is ending already.
void con_send(std::string_view bytes);

/// The colours the renderer sends, from what is known of the terminal now;
/// a change repaints the screen.
void con_choose_colours();

/// The bytes that put back the terminal's modes another system may have
/// changed while it had the line, for a terminal of `charset`.
std::string con_modes_back(Charset charset);

/// Takes the signals seen since the last look (a window's new size, a
/// resume from a stop): the terminal's size asked again on a tty, the
/// whole screen to be sent again.
void con_take_signals();
