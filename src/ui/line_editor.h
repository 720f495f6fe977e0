// The line editor: reads a line of text at the cursor, echoing it itself.
#pragma once

#include <optional>
#include <string>

/// Reads keys until Enter and returns the text typed, Enter not included,
/// the cursor shown meanwhile (and then hidden again, if it was),
/// or nothing when Esc abandons the line. Holds at most `max` - 1
/// characters: one more rings the bell and is not taken. Backspace, or the
/// Left key, takes back the last character, Ctrl+U the whole line; other
/// extended keys are ignored. Bell (7) and line feed (10) are refused with
/// the bell, since in a name they would ring and move the cursor; other
/// control codes are kept and shown as their PC glyphs.
std::optional<std::string> con_read_line(int max);
