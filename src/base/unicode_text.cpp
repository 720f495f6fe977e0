#include "base/unicode_text.h"

#include "base/cp437.h"

namespace {

// Decodes one UTF-8 sequence at text[i]; advances i. -1 when malformed
// (overlong forms, surrogates and values past U+10FFFF included).
long decode(const std::string& text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        i++;
        return b0;
    }
    int extra = 0;
    long cp = 0;
    long least = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1F, least = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, least = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, least = 0x10000;
    } else {
        i++;
        return -1;
    }
    if (i + static_cast<size_t>(extra) >= text.size()) {
        i = text.size();
        return -1;
    }
    for (int k = 1; k <= extra; k++) {
        const unsigned char b = byte(i + static_cast<size_t>(k));
        if ((b & 0xC0) != 0x80) {
            i += static_cast<size_t>(k);
            return -1;
        }
        cp = cp << 6 | (b & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    return cp;
}

std::string encode(long cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

}  // namespace

bool utf8_to_cp437(const std::string& text, std::string& out, std::string& bad) {
    out.clear();
    for (size_t i = 0; i < text.size();) {
        const long cp = decode(text, i);
        if (cp < 0) {
            bad = "invalid UTF-8";
            return false;
        }
        const int b = cp == 0 ? -1 : cp437_from_unicode(static_cast<char32_t>(cp));
        if (b < 0) {
            bad = cp == 0 ? "NUL" : encode(cp);
            return false;
        }
        out += static_cast<char>(b);
    }
    return true;
}

std::string utf8_to_cp437_shown(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const long cp = decode(text, i);
        const int b = cp < 0 ? '?' : cp437_from_unicode(static_cast<char32_t>(cp));
        // The glyphs of the control codes map back to those codes (an
        // arrow to Esc): none of them may reach the terminal as a code.
        if (b < 0)
            out += '?';
        else if (b < 32 || b == 127)
            out += ' ';
        else
            out += static_cast<char>(b);
    }
    return out;
}

std::string utf8_or_cp437(const std::string& text) {
    for (size_t i = 0; i < text.size();)
        if (decode(text, i) < 0) return cp437_to_utf8(text);
    return text;
}
