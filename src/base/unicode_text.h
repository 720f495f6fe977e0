// UTF-8 text from import files turned into the CP437 bytes the directory
// holds, and text from files or callers made safe for a message to quote.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// Converts UTF-8 `text` to CP437. Returns false at the first sequence that
/// is not UTF-8 or character that CP437 has no form for, with `bad` set to
/// that character (or "invalid UTF-8"); `out` then holds what came before.
bool utf8_to_cp437(const std::string& text, std::string& out, std::string& bad);

/// As utf8_to_cp437, but a character without a CP437 form becomes '?' and
/// a control code a blank: for text shown in an advertisement, where no
/// byte may act on the terminal.
std::string utf8_to_cp437_shown(const std::string& text);

/// `text` itself when it is UTF-8; else read as CP437, as older lists in
/// the PC's own character set were written, and given as UTF-8.
std::string utf8_or_cp437(const std::string& text);

/// True for the bytes a message or a log line never carries raw: the C0
/// controls, DEL and the C1 controls, which a terminal acts on.
inline constexpr bool text_is_control(unsigned char c) {
    return c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f);
}

/// Text from a file or a caller as a message may quote it: each control
/// byte (text_is_control) as \xNN and a backslash as \\, the rest as it is.
/// With `utf8` the text is taken as UTF-8: its characters are kept but the
/// C1 controls (U+0080-U+009F), whose bytes are escaped, and any byte that
/// is not part of a whole character is escaped too.
std::string text_escaped(std::string_view bytes, bool utf8 = false);

/// The length of the whole UTF-8 character that starts `rest` (2 to 4
/// bytes), or 0 when `rest` starts with no such character.
size_t utf8_length(std::string_view rest);
