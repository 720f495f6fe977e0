/*
 * Converts text between UTF-8 and CP437 and escapes bytes for quoting. The conversions walk the
 * text through decode, which moves the index forward on every call, malformed input included, so
 * their loops end. They differ in what a failure does: refuse the text, put '?' in its place, or
 * take the whole text for CP437. text_escaped works on bytes instead and asks utf8_length which of
 * them belong together.
 */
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
    // The lowest value a sequence of this length may carry: C0 AF gives 0x2F, below 0x80, and is
    // refused as overlong.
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
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    for (int k = 1; k <= extra; k++) {
        const unsigned char b = byte(i + static_cast<size_t>(k));
        if ((b & 0xC0) != 0x80) {
            // Stops on the offending byte, not past it, so that it is read again as a possible
            // start: in E2 41 42 the A and B survive.
            i += static_cast<size_t>(k);
            return -1;
        }
        cp = cp << 6 | (b & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    return cp;
}

// Does no range check of its own: its one caller passes values decode accepted. 0xE9 becomes C3
// A9.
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
            // encode would turn zero into a raw zero byte, so it is named instead.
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
    // One malformed sequence decides for the whole text: "Caf\x82" fails at its last byte, so all
    // of it is read as CP437.
    for (size_t i = 0; i < text.size();)
        if (decode(text, i) < 0) return cp437_to_utf8(text);
    return text;
}

size_t utf8_length(std::string_view rest) {
    if (rest.empty()) return 0;
    const auto lead = static_cast<unsigned char>(rest[0]);
    size_t n = 0;
    if (lead >= 0xc2 && lead <= 0xdf)
        n = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
        n = 3;
    else if (lead >= 0xf0 && lead <= 0xf4)
        n = 4;
    // The size test comes first, as the loop below reads n bytes.
    if (n == 0 || rest.size() < n) return 0;
    for (size_t i = 1; i < n; i++)
        if ((static_cast<unsigned char>(rest[i]) & 0xc0) != 0x80) return 0;
    return n;
}

std::string text_escaped(std::string_view bytes, bool utf8) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size());
    auto escape = [&](unsigned char c) {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    };
    for (size_t i = 0; i < bytes.size(); i++) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (utf8 && c >= 0x80) {
            const size_t n = utf8_length(bytes.substr(i));
            // U+0080 to U+009F are C2 80 to C2 9F in UTF-8, so C2 9B comes out as \xc2\x9b.
            const bool c1 = n == 2 && c == 0xc2 && static_cast<unsigned char>(bytes[i + 1]) <= 0x9f;
            if (n == 0 || c1) {
                for (size_t k = 0; k < std::max<size_t>(n, 1); k++)
                    escape(static_cast<unsigned char>(bytes[i + k]));
            } else {
                out.append(bytes.substr(i, n));
            }
            // The loop's own i++ takes the last step; a stray byte (n is 0) still counts as one.
            i += std::max<size_t>(n, 1) - 1;
        } else if (c == '\\') {
            // Doubled, so that a backslash in the text cannot be taken for the start of an escape.
            out += "\\\\";
        } else if (text_is_control(c)) {
            escape(c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
