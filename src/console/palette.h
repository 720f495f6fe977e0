// The sixteen colours of the PC text palette, by name, and the attribute
// byte they make: bits 0-3 the foreground, 4-6 the background, 7 blink.
#pragma once

#include <cstdint>

enum PcColour : uint8_t {
    kBlack,
    kBlue,
    kGreen,
    kCyan,
    kRed,
    kMagenta,
    kBrown,
    kLightGrey,
    kDarkGrey,
    kLightBlue,
    kLightGreen,
    kLightCyan,
    kLightRed,
    kLightMagenta,
    kYellow,
    kWhite,
};

/// The attribute byte of `fg` on `bg` (only its low three bits count: a
/// background has eight colours), blinking when `blink`.
constexpr uint8_t pc_attr(PcColour fg, PcColour bg, bool blink = false) {
    return static_cast<uint8_t>((blink ? 0x80 : 0) | (bg & 7) << 4 | fg);
}

/// PC and ANSI number the eight base colours in orders that differ by red
/// and blue (and so by cyan and brown) swapped: the same table maps either
/// way, PC to ANSI (30 + n, 40 + n) and ANSI to PC.
inline constexpr uint8_t kPcAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
