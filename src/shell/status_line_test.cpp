// The advertisement's line of what the probe found, beneath the art.
#include "shell/status_line.h"

#include <gtest/gtest.h>

#include "browse/list_screen.h"
#include "directory/advertisement.h"
#include "fixtures.h"
#include "shell/main_loop.h"

namespace {

using M = BoardMark;

// Board `record`'s advertisement, as Enter on the list shows it, and a key.
void show_board(int record) {
    push_keys({'x'});
    open_advertisement(ListCommand{advertisement_file(record), 0, record});
}

// Row 24 beneath the art: the board's mark in its colour, then when it
// last answered and its software in light grey; nothing for a board the
// probe never tried, nor where the art has the row.
TEST(StatusLine, BeneathTheArtWhenTheBoardWasTried) {
    const std::string tall_art = [] {
        std::string art;
        for (int i = 1; i <= 23; i++) art += "line " + std::to_string(i) + "\r\n";
        return art;
    }();
    const struct {
        const char* note;
        M mark;
        const char* art;   // in place of the made card; null keeps it
        const char* line;  // on row 24, centred; "" for none
        uint8_t mark_attr;
    } rows[] = {
        {"answered", M::kAnswered, nullptr,
         "\xFB Last answered: 2026-03-01 20:14 UTC   Software: Mystic BBS", 0x0A},
        {"failing", M::kFailing, nullptr, "? Last answered: 2026-02-22 20:14 UTC", 0x0E},
        {"not answering", M::kNotAnswering, nullptr, "x Last answered: never (3 tries)", 0x0C},
        {"never tried", M::kNeverTried, nullptr, "", 0},
        {"art down to row 24", M::kAnswered, tall_art.c_str(), "", 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        ScratchDir dir;
        fresh_program();
        fixture_probed({r.mark});
        if (r.art) {
            // The art's own SAUCE record gives the board's address still.
            const std::string card = dir.read(advertisement_file(0));
            dir.write(advertisement_file(0), r.art + card.substr(card.find('\x1a')));
        }
        show_board(0);
        EXPECT_TRUE(centered_on(25, "Press any key to return to menu."));
        if (*r.line == 0) {
            EXPECT_EQ(con_row_text(24),
                      r.art ? "line 23" + std::string(73, ' ') : std::string(80, ' '));
            continue;
        }
        const std::string line = r.line;
        ASSERT_TRUE(centered_on(24, line));
        const int col = centered_column(line);
        EXPECT_EQ(con_attr_at(col, 24), r.mark_attr);
        EXPECT_EQ(con_attr_at(col + 2, 24), 0x07);
        EXPECT_EQ(con_attr_at(col + static_cast<int>(line.size()) - 1, 24), 0x07);
        EXPECT_EQ(vt_compare(console_terminal(), g_console.screen), "");
    }
}

// Without a status file the screen is as it always was.
TEST(StatusLine, NoneBeforeAnyProbe) {
    ScratchDir dir;
    fresh_program();
    fixture_probed({M::kAnswered}, false);
    show_board(0);
    EXPECT_EQ(con_row_text(24), std::string(80, ' '));
}

// The software is what a board's banner said: its bytes are drawn as
// glyphs, never sent as they are; a long one is cut at the row's end.
TEST(StatusLine, TheBannersSoftwareIsDrawnAsGlyphsAndCut) {
    BoardStatusEntry e = fixture_status_entry("x:23", M::kAnswered);
    e.software = "Evil\a\x1b]0;owned" + std::string(80, 'z');
    const std::string text = status_line_text(e);
    EXPECT_EQ(text.size(), 77u);
    EXPECT_EQ(text.substr(0, 55), "Last answered: 2026-03-01 20:14 UTC   Software: Evil\a\x1b]");

    ScratchDir dir;
    fresh_program();
    fixture_probed({M::kAnswered});
    BoardStatus status;
    status.entries[fixture_board_key(0)] = e;
    status.entries[fixture_board_key(0)].key = fixture_board_key(0);
    dir.write(kBoardStatusName, board_status_format(status));
    show_board(0);
    EXPECT_EQ(text_at(2, 24, 79), "\xFB " + text);
    EXPECT_EQ(bells_rung(), 0);
    const std::string output = console_output();
    EXPECT_EQ(output.find("\x1b]"), std::string::npos);
    EXPECT_NE(output.find("Evil\u2022\u2190]0;owned"), std::string::npos);
    EXPECT_EQ(vt_compare(console_terminal(), g_console.screen), "");
}

}  // namespace
