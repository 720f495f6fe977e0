// A small terminal emulator for tests: it decodes what the renderer sends
// the way xterm does (a character in the last column leaves the cursor
// there until the next one) into cells of CP437 characters and PC
// attributes, so a test can compare them with the screen that was rendered.
//
// It also notes what a careful renderer never sends: cells left in the
// terminal's default colours, colours of the 256-colour palette or 24-bit
// ones that are none of the PC's, and in CP437 mode any sequence that an
// ANSI-BBS client would not understand.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/render.h"
#include "console/screen.h"

struct VtTerminal {
    Charset charset = Charset::kUtf8;
    /// Reading tmux's capture-pane output: LF is CR LF, and the cleared
    /// cells that tmux leaves out at a line's end are not compared.
    bool capture = false;
    int cols = kScreenCols, rows = kScreenRows;

    Cell cells[kScreenRows][kScreenCols];
    bool written[kScreenRows][kScreenCols] = {};
    int x = 0, y = 0;
    bool pending_wrap = false;
    int fg = -1, bg = -1;  ///< PC colours 0-15 / 0-7, -1: the terminal's default
    bool bold = false, blink = false;
    bool cursor_shown = true;
    int bells = 0;

    int default_colour_cells = 0;           ///< cells that show a default colour
    int foreign_colours = 0;                ///< 256-colour or 24-bit colours not the PC's
    int colour_params = 0;                  ///< SGR colours set: 30-37, 40-47, 90-97
    int colour_256 = 0;                     ///< ... as 38;5 or 48;5
    int colour_direct = 0;                  ///< ... as 38;2 or 48;2
    std::vector<std::string> not_ansi_bbs;  ///< sequences CP437 mode must not use
    int scrolls = 0;                        ///< lines scrolled off the top

    // Parser state.
    std::string sequence;
    std::string utf8;
};

/// Decodes `bytes` into the terminal.
void vt_feed(VtTerminal& vt, std::string_view bytes);

/// Describes the first cell where `vt` and `screen` look different, or
/// returns "" when they look the same (blanks need only the same background).
std::string vt_compare(const VtTerminal& vt, const Screen& screen);
