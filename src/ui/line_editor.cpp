/*
 * Keeps the typed text and its echo in step: each key is first reduced to one code, which then
 * adds or removes characters in both, rings the bell, or ends the line.
 */
#include "ui/line_editor.h"

#include "console/console.h"
#include "console/keys.h"

namespace {

constexpr int kIgnored = -1;

// The key as the line editor sees it: Left is a Backspace, any other
// extended key is ignored.
int read_line_key() {
    const int key = con_read_key();
    if (key != 0) return key;
    return con_read_key() == kScanLeft ? kKeyBackspace : kIgnored;
}

}  // namespace

std::optional<std::string> con_read_line(int max) {
    std::string text;
    for (;;) {
        const int key = read_line_key();
        switch (key) {
            case kIgnored: break;
            case kKeyEnter: return text;
            case kKeyEscape: return std::nullopt;
            case kKeyBackspace:
                if (!text.empty()) {
                    text.pop_back();
                    // Steps back, blanks the character and steps back again, which undoes one
                    // column; the glyph echo below keeps control codes to that width too.
                    con_write("\b \b");
                }
                break;
            case kKeyCtrlU:
                for (; !text.empty(); text.pop_back()) con_write("\b \b");
                break;
            case kKeyBell:
            case kKeyLineFeed: con_bell(); break;
            default:
                // With `max` 35 this holds once 34 characters are in; a `max` of 1 or less takes
                // none.
                if (static_cast<int>(text.size()) >= max - 1) {
                    con_bell();
                    break;
                }
                text += static_cast<char>(key);
                con_write_glyphs(text.substr(text.size() - 1));
                break;
        }
    }
}
