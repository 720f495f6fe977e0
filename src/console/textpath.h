// The standard-output text path: how the introduction and the
// advertisements reach the screen.
//
// The files are 1990s ANSI texts, written for DOS with ANSI.SYS. This path
// interprets their escapes into the screen model instead of passing them to
// the terminal, so a file can never change anything in the real terminal.
// Text mode: every 10 goes out as 13 10.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/screen.h"

/// The interpreter's state between writes. A fresh TextPath (attribute
/// 0x07, no sequence under way) starts every file.
struct TextPath {
    uint8_t attr = 0x07;  ///< this path's own attribute, never the console's
    bool bright = false;
    bool blink = false;
    bool reverse = false;
    uint8_t fg = 7;  ///< PC colours 0-7, before brightness and reverse
    uint8_t bg = 0;

    // The escape sequence under way, if any.
    enum class State : uint8_t { kGround, kEscape, kCsi, kString, kStringEscape } state = State::kGround;
    static constexpr int kMaxParams = 16;
    int params[kMaxParams] = {};
    int param_count = 0;
    bool private_marker = false;  ///< a '<', '=', '>' or '?' opened the parameters
    bool intermediate = false;    ///< an intermediate byte (0x20-0x2F) came
    int sequence_length = 0;

    int saved_x = 0, saved_y = 0;  ///< ESC[s / ESC[u
};

/// Writes `bytes` through the path onto `screen` at its cursor.
void text_write(TextPath& path, Screen& screen, std::string_view bytes);
