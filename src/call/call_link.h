// A call's bytes both ways, with no sockets: what a board sends made into
// what the user's terminal is sent, what the user types made into what the
// board is sent, and the one row of the board's screen that the call's
// menu covers, given back when it goes.
//
// The board's bytes pass through as they are, its escape sequences with
// them: the board draws on the user's terminal, of whatever size, as it
// would on the user's own terminal program. A UTF-8 terminal gets each
// CP437 byte of 128 and over as its UTF-8 glyph, controls and escape
// sequences unchanged; a CP437 terminal gets the bytes unchanged. Only what
// would reach past the screen is held back: the control strings (OSC, DCS,
// SOS, PM, APC: a window title, the clipboard, a terminal's settings read
// back) and the window and printer controls (CSI ... t, CSI ... i), whose
// answers a terminal would type for the user.
//
// Beside the pass-through, the board's bytes run through the console's
// ANSI interpreter into a shadow of its screen, as wide and as tall as the
// model goes (80 x 25, or the terminal's rows when fewer): enough to give
// back the bottom row and the board's colours and cursor after the menu.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/ansi.h"
#include "console/render.h"
#include "console/screen.h"
#include "console/telnet.h"
#include "net/board_link.h"

/// Ctrl+]: opens the call's menu, and never reaches the board.
inline constexpr char kCallMenuKey = 0x1D;

/// The longest escape sequence held while it is looked at; a longer one is
/// dropped whole.
inline constexpr size_t kCallSequenceMax = 64;

struct CallLink {
    BoardLink board;                   ///< the link to the board, its telnet options its own
    Charset charset = Charset::kUtf8;  ///< the user's terminal
    int cols = 80, rows = 25;          ///< the user's window

    // The board's bytes to the user: where in an escape sequence they stand.
    enum class Escape : uint8_t {
        kText,
        kEscape,        ///< after ESC, perhaps with intermediates
        kControl,       ///< in a CSI, held until its final byte
        kDropping,      ///< in a CSI too long to hold: dropped to its final byte
        kString,        ///< in a control string: dropped to its end
        kStringEscape,  ///< an ESC in a control string
    } escape = Escape::kText;
    std::string held;  ///< the sequence begun, not yet sent

    // The user's bytes to the board.
    bool after_cr = false;  ///< the last byte was a CR: an LF or NUL after it is the same key
    std::string partial;    ///< a UTF-8 character begun

    AnsiInterpreter shadow_text;
    Screen shadow;

    uint64_t from_board = 0;  ///< bytes read from the board, telnet and all
    uint64_t to_board = 0;    ///< bytes made for the board
    uint64_t to_user = 0;     ///< bytes made for the user's terminal
};

/// Starts a call on `link` once connected, to a board of `kind`, for a
/// terminal of `charset` and `answers` (its type and window size, what a
/// telnet board is told when it asks). Returns what to send first: RLogin's
/// handshake, nothing for the others.
std::string call_link_open(CallLink& link, BoardKind kind, Charset charset,
                           const TelnetClientAnswers& answers);

/// What bytes from the board came to.
struct CallFromBoard {
    std::string to_user;   ///< for the user's terminal
    std::string to_board;  ///< telnet's answers, to send back at once
    bool broken = false;   ///< the board broke the telnet protocol beyond repair
};

/// Takes bytes the board sent.
CallFromBoard call_link_from_board(CallLink& link, std::string_view wire);

/// What the user's bytes came to.
struct CallFromUser {
    std::string to_board;  ///< the wire bytes for the board
    bool menu = false;     ///< a Ctrl+] ended them: the menu opens
    size_t used = 0;       ///< bytes taken, the Ctrl+] included
};

/// Takes the user's bytes up to the first Ctrl+] (which is taken too):
/// each Enter (CR, or CR LF or CR NUL as terminals and telnet clients send
/// it) goes to a telnet board as CR NUL and to the others as CR; a 255 is
/// doubled for telnet; a UTF-8 terminal's characters go as their CP437
/// bytes ('?' for those CP437 has not).
CallFromUser call_link_from_user(CallLink& link, std::string_view bytes);

/// The user's window has a new size: what to tell a telnet board now, if
/// anything; the shadow's rows follow.
std::string call_link_resize(CallLink& link, int cols, int rows);

/// The bytes that draw `text` (CP437) on the terminal's last row, over the
/// board's screen, the cursor left after it.
std::string call_link_notice(const CallLink& link, std::string_view text);

/// The bytes that give the last row back as the board drew it (as far as
/// the shadow holds it; blank below the model), then its cursor and colours.
std::string call_link_give_back(const CallLink& link);
