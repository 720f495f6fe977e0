// Which colours a terminal is sent: the sixteen SGR colours, which each
// terminal draws in its own palette, or the PC's own colours spelled out
// in the 256-colour palette or as 24-bit values.
//
// A PC terminal program (CP437) has the PC's palette: it gets the sixteen.
// Any other terminal draws SGR 33 olive or yellow where the PC drew brown,
// so it gets the PC's colours: 24-bit where it says it takes them
// (COLORTERM, or a terminal name known for them), else the 256-colour
// palette, which every xterm-like terminal of this century has. A few
// terminal names keep the sixteen: the Linux console, whose palette is the
// VGA's, and terminals known to have no more colours than that.
#pragma once

#include <string>

#include "console/render.h"

/// --colours: left to the terminal, the PC's colours, or the sixteen SGR ones.
enum class ColoursChoice { kAuto, kPc, kAnsi };

/// What is known of the terminal.
struct ColourHints {
    ColoursChoice choice = ColoursChoice::kAuto;
    Charset charset = Charset::kUtf8;
    /// The terminal's name: TERM on a terminal of our own, the telnet
    /// terminal type a caller's client sent; "" when not known. Any case.
    std::string terminal;
    /// COLORTERM on a terminal of our own; "" for a caller.
    std::string colorterm;
};

/// The colour mode for a terminal: kSixteen for CP437 and for kAnsi;
/// kDirect where COLORTERM is truecolor or 24bit or the name is one known
/// to take 24-bit colour; kSixteen (unless kPc) for a name known to have
/// the PC's palette or no more than sixteen colours; else k256.
ColourMode colours_choose(const ColourHints& hints);
