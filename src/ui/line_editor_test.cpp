#include "ui/line_editor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "console/console.h"
#include "test_console.h"

namespace {

TEST(LineEditor, Limits) {
    struct Row {
        const char* note;
        std::string keys;
        std::optional<std::string> text;  ///< nothing: abandoned
        int bells;
        int echoed;  ///< characters left on the screen
    } rows[] = {
        {"34 characters are held; the 35th rings", std::string(35, 'x') + "\r",
         std::string(34, 'x'), 1, 34},
        {"bell and line feed are refused", "a\ab\nc\r", "abc", 2, 3},
        {"other control codes are kept", "a\x01\x7f\r", "a\x01\x7f", 0, 3},
        {"backspace on nothing", "\b\bq\r", "q", 0, 1},
        {"Esc abandons the line", "abc\x1b", std::nullopt, 0, 3},
        {"Ctrl+U clears the line", "abc\x15xy\r", "xy", 0, 2},
        {"Ctrl+U on nothing", "\x15q\r", "q", 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        test_console_start();
        // No terminal sends 127 as itself: that row's keys go in decoded.
        if (r.keys.find('\x7f') == std::string::npos)
            push_keys(r.keys);
        else
            queue_key_codes(r.keys);
        EXPECT_EQ(con_read_line(35), r.text);
        EXPECT_EQ(bells_rung(), r.bells);
        // Echoed as glyphs: nothing moved the cursor but the characters.
        EXPECT_EQ(g_console.screen.x, r.echoed);
        EXPECT_EQ(g_console.screen.y, 0);
        EXPECT_EQ(con_row_text(1).find_first_of("\x1b\x15"), std::string::npos);
    }
}

}  // namespace
