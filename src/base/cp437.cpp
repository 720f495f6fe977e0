/*
 * Converts between CP437 bytes and Unicode around one glyph table indexed by byte value. Going
 * out, a byte is a plain index into it. Coming back, a second table is derived from the same
 * glyphs by decoding their UTF-8 and sorting by code point, so the two directions cannot drift
 * apart.
 */
#include "base/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// One glyph per byte, in code order.
const char* const kGlyphs[256] = {
    " ", "☺", "☻",  "♥",      "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼", "►",  "◄",
    "↕", "‼", "¶",  "§",      "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼", " ", "!", "\"", "#",
    "$", "%", "&",  "'",      "(", ")", "*", "+", ",", "-", ".", "/", "0", "1", "2", "3", "4",  "5",
    "6", "7", "8",  "9",      ":", ";", "<", "=", ">", "?", "@", "A", "B", "C", "D", "E", "F",  "G",
    "H", "I", "J",  "K",      "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X",  "Y",
    "Z", "[", "\\", "]",      "^", "_", "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j",  "k",
    "l", "m", "n",  "o",      "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|",  "}",
    "~", "⌂", "Ç",  "ü",      "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä",  "Å",
    "É", "æ", "Æ",  "ô",      "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ", "á",  "í",
    "ó", "ú", "ñ",  "Ñ",      "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»", "░", "▒", "▓",  "│",
    "┤", "╡", "╢",  "╖",      "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐", "└", "┴", "┬", "├", "─",  "┼",
    "╞", "╟", "╚",  "╔",      "╩", "╦", "╠", "═", "╬", "╧", "╨", "╤", "╥", "╙", "╘", "╒", "╓",  "╫",
    "╪", "┘", "┌",  "█",      "▄", "▌", "▐", "▀", "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ",  "Θ",
    "Ω", "δ", "∞",  "φ",      "ε", "∩", "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·",  "√",
    "ⁿ", "²", "■",  "\u00a0",
};

// Expects well-formed UTF-8: the lead byte alone decides how many bytes are read. For "é", bytes
// C3 A9, it gives (0x03 << 6) | 0x29 = 0xE9.
char32_t decode_utf8(const char* p) {
    auto b = [&](int i) { return static_cast<char32_t>(static_cast<unsigned char>(p[i])); };
    if (b(0) < 0x80) return b(0);
    if (b(0) < 0xE0) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    if (b(0) < 0xF0) return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
}

// (code point, byte) pairs sorted by code point, built once from kGlyphs.
using ReverseTable = std::array<std::pair<char32_t, uint8_t>, 255>;

const ReverseTable& reverse_table() {
    static const ReverseTable table = [] {
        ReverseTable t{};
        // Byte 0 is left out because its glyph is a blank like that of byte 32, and U+0020 would
        // otherwise appear twice.
        for (int i = 1; i < 256; i++) t[i - 1] = {decode_utf8(kGlyphs[i]), static_cast<uint8_t>(i)};
        std::sort(t.begin(), t.end());
        return t;
    }();
    return table;
}

}  // namespace

const char* cp437_utf8(uint8_t ch) {
    return kGlyphs[ch];
}

int cp437_from_unicode(char32_t cp) {
    // Covers code point 0 as well, which the reverse table has no entry for.
    if (cp < 128) return static_cast<int>(cp);
    const ReverseTable& t = reverse_table();
    // Byte 0 makes the key sort no later than an entry with the same code point, so the search
    // lands on that entry if there is one: U+00E9 finds byte 130.
    auto it = std::lower_bound(t.begin(), t.end(), std::pair<char32_t, uint8_t>{cp, 0});
    if (it != t.end() && it->first == cp) return it->second;
    return -1;
}

std::string cp437_to_utf8(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) out += kGlyphs[c];
    return out;
}
