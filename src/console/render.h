// The renderer: sends a Screen to a real terminal.
//
// It keeps the frame the terminal already shows and sends only what
// changed, choosing the cheapest cursor motion and only the SGR changes
// it needs; a caller on a 2400 baud link pays for every byte.
//
// Two output modes: UTF-8 for today's terminals (CP437 shown as Unicode),
// and CP437 for BBS terminal clients, which get only what ANSI-BBS clients
// understand (cursor position and moves, erase display, erase line, the
// cursor hidden and shown, SGR 0/1/5/30-37/40-47, raw CP437). Every cell
// is drawn with an explicit foreground and background, never the
// terminal's default colours.
//
// A PC terminal program draws SGR 30-37 in the PC's own palette; today's
// terminals draw them in theirs, where brown is olive or yellow. So in
// UTF-8 mode the colours may go out as the palette's nearest 256-colour
// entries or as 24-bit values, which every such terminal draws alike.
#pragma once

#include <string>

#include "console/screen.h"

enum class Charset { kUtf8, kCp437 };

/// How UTF-8 mode sends the sixteen PC colours. CP437 mode always sends
/// the sixteen SGR colours: its clients draw them in the PC's palette.
enum class ColourMode {
    kSixteen,  ///< SGR 30-37/40-47, bright as 90-97: the terminal's own palette
    k256,      ///< SGR 38;5;N and 48;5;N, N from kPcXterm256: the VGA's within a few percent
    kDirect,   ///< SGR 38;2;R;G;B and 48;2;R;G;B from kPcRgb: the VGA's exactly
};

struct Renderer {
    Charset charset = Charset::kUtf8;
    ColourMode colours = ColourMode::kSixteen;  ///< in UTF-8 mode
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
    int cursor_shown = -1;                 ///< the terminal's cursor: 1 shown, 0 hidden, -1 unknown
};

/// Forgets what the terminal shows, so the next frame repaints it whole.
void render_invalidate(Renderer& r);

/// Appends to `out` the bytes that make the terminal show `screen`, with
/// its cursor on the screen's cursor when the screen shows it (hidden, it
/// is left where the drawing ends), and a BEL for each bell rung. Clears
/// `screen.bells`. Nothing but cursor placement when nothing changed.
void render_frame(Renderer& r, Screen& screen, std::string& out);

/// Appends the bytes that leave the terminal in its own colours (SGR 0).
void render_reset_colours(Renderer& r, std::string& out);

/// The byte CP437 mode sends for a character: itself, or for the few that
/// would act on a BBS client or its link, a look-alike printable one.
uint8_t render_cp437_byte(uint8_t ch);

/// True when two cells look the same: blanks need only the same background.
bool render_cells_look_same(const Cell& a, const Cell& b);
