// The renderer: sends a Screen to a real terminal.
//
// It keeps the frame the terminal already shows and sends only what
// changed, choosing the cheapest cursor motion and only the SGR changes
// it needs; a caller on a 2400 baud link pays for every byte.
//
// Two output modes: UTF-8 for today's terminals (CP437 shown as Unicode,
// bright foregrounds as SGR 90-97), and CP437 for BBS terminal clients,
// which get only what ANSI-BBS clients understand (cursor position and
// moves, erase display, erase line, SGR 0/1/5/30-37/40-47, raw CP437).
// Every cell is drawn with an explicit foreground and background, never
// the terminal's default colours.
#pragma once

#include <string>

#include "console/screen.h"

enum class Charset { kUtf8, kCp437 };

struct Renderer {
    Charset charset = Charset::kUtf8;
    /// LF moves the cursor straight down (a tty with output processing
    /// off). Off for doors, where some clients add a CR to it.
    bool line_feed_moves_down = false;
    /// Screen rows above the terminal's first row: 1 on a terminal of 24
    /// rows, which shows rows 2 to 25 (row 1 of the list, the selection
    /// menu and the editor holds only background).
    int top = 0;

    Cell front[kScreenRows][kScreenCols];  ///< what the terminal shows
    bool front_valid = false;              ///< false: the terminal's content is unknown
    int cx = -1, cy = -1;                  ///< the terminal's cursor, -1 when unknown
    int sgr = -1;                          ///< the terminal's attribute, -1 when unknown
};

/// Forgets what the terminal shows, so the next frame repaints it whole.
void render_invalidate(Renderer& r);

/// Appends to `out` the bytes that make the terminal show `screen`, with
/// its cursor on the screen's cursor, and a BEL for each bell rung.
/// Clears `screen.bells`. Nothing but cursor placement when nothing changed.
void render_frame(Renderer& r, Screen& screen, std::string& out);

/// Appends the bytes that leave the terminal in its own colours (SGR 0).
void render_reset_colours(Renderer& r, std::string& out);

/// The byte CP437 mode sends for a character: itself, or for the few that
/// would act on a BBS client or its link, a look-alike printable one.
uint8_t render_cp437_byte(uint8_t ch);

/// True when two cells look the same: blanks need only the same background.
bool cells_look_same(const Cell& a, const Cell& b);
