// The ANSI interpreter: how the introduction and the advertisements reach
// the screen (as DOS programs wrote them to standard output).
//
// The files are 1990s ANSI texts, written for DOS with ANSI.SYS. This
// interpreter acts on their escapes in the screen model instead of passing
// them to the terminal, so a file can never change anything in the real
// terminal. Text mode: every 10 goes out as 13 10.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/screen.h"

/// The interpreter's state between writes. A fresh AnsiInterpreter (attribute
/// 0x07, no sequence under way) starts every file; a sequence cut off at the
/// end of one write carries on in the next.
struct AnsiInterpreter {
    uint8_t attr = 0x07;     ///< this path's own attribute, never the console's
    bool bright = false;     ///< SGR 1: the foreground's intensity bit
    bool blink = false;      ///< SGR 5/6: attribute bit 7
    bool reverse = false;    ///< SGR 7: colours swapped when composing `attr`
    bool concealed = false;  ///< SGR 8: foreground drawn in the background colour
    uint8_t fg = 7;          ///< PC colour 0-15 (8-15 from SGR 90-97), before bright and reverse
    uint8_t bg = 0;          ///< PC colour 0-7

    // The escape sequence under way, if any.
    enum class State : uint8_t {
        kGround,        ///< text
        kEscape,        ///< after ESC, perhaps with intermediates (ESC ( B)
        kCsi,           ///< ESC [ up to its final byte
        kString,        ///< OSC, DCS, SOS, PM or APC: swallowed up to BEL or ST
        kStringEscape,  ///< an ESC inside a string: ST if a backslash follows
    } state = State::kGround;
    static constexpr int kMaxParams = 16;        ///< further CSI parameters are dropped
    static constexpr int kMaxParamValue = 9999;  ///< larger numbers are clamped
    static constexpr int kMaxSequence = 64;      ///< a longer CSI is swallowed undone
    int params[kMaxParams] = {};                 ///< -1 where a parameter was left empty
    int param_count = 0;          ///< parameters begun; kMaxParams + 1 once some were dropped
    bool private_marker = false;  ///< a '<', '=', '>' or '?' opened the parameters
    bool intermediate = false;    ///< an intermediate byte (0x20-0x2F) came
    bool malformed = false;       ///< swallow the CSI to its final byte, do nothing
    int sequence_length = 0;      ///< bytes of the CSI so far, ESC included

    int saved_x = 0, saved_y = 0;  ///< ESC[s / ESC[u and ESC 7 / ESC 8

    /// Text mode, as DOS wrote a file to standard output: 10 acts as 13 10.
    /// Off for a terminal's own stream (a called board's), where 10 only
    /// moves down.
    bool text_mode = true;
};

/// Writes `bytes` through the path onto `screen` at its cursor. Never fails:
/// every byte is a glyph, a control (7 8 9 10 13) or part of a sequence, and a
/// sequence is interpreted or swallowed, never shown. Tab writes blanks up to
/// the next multiple-of-8 column as DOS did, stopping at column 80 (no wrap).
/// Inside a sequence 7 8 9 10 13 still act, CAN and SUB cancel it, ESC starts
/// a new one, other controls are dropped and a byte 0x80-0xFF ends it unused.
void ansi_write(AnsiInterpreter& path, Screen& screen, std::string_view bytes);
