#include "shell/status_line.h"

#include <optional>

#include "console/console.h"
#include "directory/store.h"
#include "ui/draw.h"

namespace {

// The mark, a blank, then the text: the row less a margin either side.
constexpr size_t kTextMax = 77;

// "2026-03-01T20:14:05Z" as a caller reads it: "2026-03-01 20:14 UTC".
std::string readable_time(int64_t t) {
    const std::string iso = board_status_time(t);
    return iso.substr(0, 10) + " " + iso.substr(11, 5) + " UTC";
}

}  // namespace

std::string status_line_text(const BoardStatusEntry& e) {
    std::string text = "Last answered: ";
    if (e.last_answered != 0)
        text += readable_time(e.last_answered);
    else
        text += "never (" + std::to_string(e.tries) + (e.tries == 1 ? " try)" : " tries)");
    if (!e.software.empty()) text += "   Software: " + e.software;
    if (text.size() > kTextMax) text.resize(kTextMax);
    return text;
}

void status_line_draw(int record) {
    const std::optional<BoardStatusEntry> e = store_board_status(record);
    if (!e) return;
    const BoardMark mark = board_status_mark(&*e);
    // A board never tried shows nothing, as on the list; the art's own row
    // is never written over.
    if (mark == BoardMark::kNeverTried || !con_row_blank(kStatusLineRow)) return;
    const std::string text = status_line_text(*e);
    const int col = 41 - static_cast<int>(text.size() + 2) / 2;
    con_set_attr(pc_attr(kLightGrey, kBlack));
    put_board_mark(col, kStatusLineRow, mark);
    con_set_color(kLightGrey);
    con_goto(col + 2, kStatusLineRow);
    // The software is the banner's: bytes a board sent, drawn as glyphs.
    con_write_glyphs(text);
}
