// Handing the caller's line to another party and taking it back: while
// the user talks to another system, the console draws nothing and decodes
// no keys; the bytes go between the two as they are, the telnet session of
// the caller's link kept by the console.
#pragma once

#include <string>
#include <string_view>

#include "console/render.h"

/// What the other party needs to know of the user's terminal.
struct ConsoleTerminal {
    Charset charset = Charset::kUtf8;  ///< what the terminal shows: UTF-8 or CP437
    int cols = 80, rows = 25;          ///< its window
    bool size_known = false;           ///< cols and rows are the terminal's, not assumed
    /// The terminal type the caller's client named under telnet, or TERM on
    /// a terminal of our own; "" when nothing named it.
    std::string type;
    bool caller_link = false;  ///< a caller's socket or pipe, not a terminal of our own
    /// How long the user may be silent before the key wait asks whether
    /// they are still there, in milliseconds; 0 never. The other party
    /// counts its own silence (no byte either way) the same.
    int idle_ms = 0;
};

/// The user's terminal as far as it is known now.
ConsoleTerminal con_terminal();

/// Gives the line away: the screen stays in the model as it is; the
/// terminal gets its colours reset and its cursor shown; from now on the
/// console draws nothing (con_flush sends nothing) and decodes no keys.
/// Bytes typed ahead and not yet decoded stay for con_line_take; keys
/// already decoded for the screens are dropped.
void con_line_give();

/// The descriptor the caller's bytes come in on, for the other party's poll.
int con_line_fd();

/// The descriptor the caller's terminal is sent to (con_line_fd's own on a
/// socket), for the other party's poll: a caller whose output is behind is
/// sent nothing more until it takes some.
int con_line_out_fd();

/// A descriptor that becomes readable when a signal comes (a fatal one, a
/// window's new size), for the other party's poll; con_line_take then sees
/// to it. -1 when there is none.
int con_line_wake_fd();

/// What the caller sent that is waiting: the typeahead first, then what a
/// read that does not wait finds. Telnet commands are taken out and
/// answered as the console's own session does (a window's size and the
/// terminal type are kept for con_terminal), IAC IAC is one 255. A hang-up
/// ends the session (ConsoleEnd, kHangUp), a fatal signal too (kSignal).
std::string con_line_take();

/// Sends `bytes` straight to the caller's terminal (each 255 doubled on a
/// telnet server link), after what con_line_send_some left waiting,
/// bounded by the usual write wait; a caller gone ends the session as any
/// write does.
void con_line_send(std::string_view bytes);

/// Sends what the terminal takes of `bytes` now, without waiting (each 255
/// doubled on a telnet server link); the rest waits, in order, for
/// con_line_flush or the next send. A caller gone ends the session.
void con_line_send_some(std::string_view bytes);

/// Sends what the terminal takes now of the bytes waiting for it. A caller
/// gone, or one who has taken none of them for the usual write wait, ends
/// the session as any write does.
void con_line_flush();

/// Bytes waiting for the terminal to take them: while there are any, the
/// other party sends it nothing more (its bytes are not read).
size_t con_line_pending();

/// Takes the line back: the typeahead and the key decoder's state cleared,
/// the cursor hidden again, as the screens expect it. When the other party
/// sent the terminal anything (`drawn_over`), the terminal's content is
/// forgotten, so that the next frame repaints the whole screen, and its
/// modes the other party may have changed (a scroll region, origin mode,
/// the line-drawing set, the mouse) are put back first; otherwise it still
/// shows the last frame and the next sends only what changed. Sends
/// nothing itself, so it may run while a ConsoleEnd unwinds.
void con_line_take_back(bool drawn_over = true);
