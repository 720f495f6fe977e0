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

/// The sixteen colours as 0xRRGGBB, as the VGA adapter's default palette
/// shows them (brown, not dark yellow): what a PC terminal program draws,
/// and what the renderer asks of a terminal that takes 24-bit colour.
inline constexpr uint32_t kPcRgb[16] = {
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
};

/// The nearest of the 256-colour palette's fixed colours (its 6 x 6 x 6
/// cube, 16-231, and grey ramp, 232-255) to each of kPcRgb: brown is 130,
/// #AF5F00. Entries 0-15 are left out, as each terminal and user sets those
/// to taste (they are why a brown sent as SGR 33 shows olive or yellow).
inline constexpr uint8_t kPcXterm256[16] = {
    16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231,
};

/// PC and ANSI number the eight base colours in orders that differ by red
/// and blue (and so by cyan and brown) swapped: the same table maps either
/// way, PC to ANSI (30 + n, 40 + n) and ANSI to PC.
inline constexpr uint8_t kPcAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
