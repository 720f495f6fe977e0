// UTF-8 text from import files turned into the CP437 bytes the directory
// holds.
#pragma once

#include <string>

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
