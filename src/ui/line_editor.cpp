#include "ui/line_editor.h"

#include "console/console.h"
#include "console/keys.h"

namespace {

constexpr int kIgnored = -1;

// The cursor shows where the typing goes while a line is read, and is
// put back as it was however the reading ends.
struct CursorShown {
    bool was = con_cursor_shown();
    CursorShown() { con_show_cursor(true); }
    ~CursorShown() { con_show_cursor(was); }
    CursorShown(const CursorShown&) = delete;
    CursorShown& operator=(const CursorShown&) = delete;
};

// The key as the line editor sees it: Left is a Backspace, any other
// extended key is ignored.
int read_line_key() {
    const int key = con_read_key();
    if (key != 0) return key;
    return con_read_key() == kScanLeft ? kKeyBackspace : kIgnored;
}

}  // namespace

std::optional<std::string> con_read_line(int max) {
    const CursorShown cursor;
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
                    con_write("\b \b");
                }
                break;
            case kKeyCtrlU:
                for (; !text.empty(); text.pop_back()) con_write("\b \b");
                break;
            case kKeyBell:
            case kKeyLineFeed: con_bell(); break;
            default:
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
