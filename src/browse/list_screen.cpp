#include "browse/list_screen.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "browse/find.h"
#include "browse/list_state.h"
#include "console/console.h"
#include "directory/directory_state.h"
#include "directory/store.h"
#include "door/session_log.h"
#include "door/site_config.h"
#include "door/time_limit.h"
#include "ui/command.h"
#include "ui/draw.h"

namespace {

constexpr int kPerPage = 24;
constexpr int kPerColumn = 12;

struct ListPage {
    std::vector<int> matches;      ///< record numbers that match, in record order
    std::vector<BoardMark> marks;  ///< by record, as the store has them; empty: none probed
    int page = 0;
    int shown = 0;           ///< names on the page on show
    bool find_note = false;  ///< a find's note, or n's, stands on row 25 until the next key
    int last_page() const { return (static_cast<int>(matches.size()) - 1) / kPerPage; }
    int record_at(int slot) const { return matches[static_cast<size_t>(page * kPerPage + slot)]; }
    BoardMark mark_of(size_t record) const {
        return record < marks.size() ? marks[record] : BoardMark::kNeverTried;
    }
};

// The column (0 left, 1 right) and the screen row of slot `slot`.
int slot_column(int slot) {
    return slot / kPerColumn;
}
int slot_row(int slot) {
    return slot % kPerColumn + 9;
}

// The boards of the chosen categories but those n hides, which `hidden`
// counts.
std::vector<int> build_matches(const ListPage& p, int* hidden = nullptr) {
    std::vector<int> matches;
    const auto& records = g_directory.directory.records;
    for (size_t i = 0; i < records.size(); i++) {
        if (!record_matches(records[i], g_directory.selection)) continue;
        if (g_list.hiding && p.mark_of(i) == BoardMark::kNotAnswering) {
            if (hidden) ++*hidden;
            continue;
        }
        matches.push_back(static_cast<int>(i));
    }
    return matches;
}

void draw_header() {
    con_set_attr(pc_attr(kWhite, kBlue));
    con_clear();
    put_centered(2, "Dialboard");
    put_centered_glyphs(3, site_texts().maker);
    // The caller's name and time left, as the drop file gave them: the
    // name as glyphs, whatever bytes it holds.
    if (store_read_only())
        put_centered_glyphs(
            5, site_caller_line(site_texts(), session_log_current().user, time_limit_left()));
    else
        put_centered(5, "Version with editor - For SysOp Use Only.");
    char total[48];
    std::snprintf(total, sizeof total, "Total number of BBS's:  %i", directory_count());
    put_centered(6, total);
    con_set_color(kYellow);
}

// The screen when no board matches; only Esc, Ctrl+C, S and A lead on,
// and N when it hides every board that matches (`hidden` of them): N then
// shows them again, and the list is drawn anew.
// Every value the key reader gives is folded and compared, the scan code
// of an extended key too (Del, scan code 83, reads as 's').
ListCommand empty_list(int hidden) {
    put_centered(9, "Selection criteria too strict.");
    put_centered(10, "No BBS's selected.");
    if (hidden > 0)
        put_centered(11, std::to_string(hidden) +
                             (hidden == 1 ? " board that does not answer is hidden"
                                          : " boards that do not answer are hidden") +
                             ": press N to show them.");
    put_centered(13, "Press S to select categories, or ESC to exit the program.");
    if (!store_read_only()) put_centered(14, "Press A to add a new BBS.");
    for (;;) {
        const int key = std::tolower(con_read_key());
        if (key == 3 || key == 27 || key == 's' || key == 'a') return ListCommand{"", key, -1};
        if (key == 'n' && hidden > 0) {
            g_list.hiding = false;
            return ListCommand{"", key, -1};
        }
    }
}

void draw_names(ListPage& p) {
    const int first = p.page * kPerPage;
    p.shown = std::min(kPerPage, static_cast<int>(p.matches.size()) - first);
    for (int slot = 0; slot < p.shown; slot++) {
        con_goto(draw_arrow_column(slot_column(slot)) + 3, slot_row(slot));
        // Names are drawn as glyphs: a control code in a name can never
        // move the cursor or ring the bell.
        con_write_glyphs(
            record_name(g_directory.directory.records[static_cast<size_t>(p.record_at(slot))]));
    }
}

// Each board's mark in the cell before its arrow's, which the list leaves
// blank: nothing moves, and a board never tried keeps the blank.
void draw_marks(const ListPage& p) {
    for (int slot = 0; slot < p.shown; slot++)
        put_board_mark(draw_arrow_column(slot_column(slot)) - 1, slot_row(slot),
                       p.mark_of(static_cast<size_t>(p.record_at(slot))));
}

// Row 25: the editor's keys, for the SysOp; blank for callers.
void draw_last_footer_line() {
    con_set_attr(pc_attr(kWhite, kBlue));  // blanks as the header's clear left them
    con_goto(1, 25);
    con_clear_eol();
    con_set_color(kLightCyan);
    if (!store_read_only())
        put_centered(25, "Press A to add a new BBS, or E to edit, or D to delete.");
}

void draw_footer(const ListPage& p) {
    con_set_color(kLightCyan);
    put_centered(22, "Use the arrow keys to move the cursor.");
    if (p.last_page() > 0) {
        if (p.page == 0)
            put_centered(23, "First page - Press PG DN for next screen.");
        else if (p.page == p.last_page())
            put_centered(23, "Last page - Press PG UP for previous screen.");
        else
            put_centered(23, "Press PG UP or PG DN to scroll through menu screens.");
    }
    put_centered(24, "Press S to select categories, or ESC to exit the program.");
    draw_last_footer_line();
}

void draw_page(ListPage& p) {
    draw_header();
    draw_names(p);
    draw_marks(p);
    draw_footer(p);
    int& slot = g_list.cursor_slot;
    slot = std::clamp(slot, 0, p.shown - 1);
    list_draw_cursor(slot, true);
}

ListCommand board_command(const ListPage& p, int key) {
    const int record = p.record_at(g_list.cursor_slot);
    if (key == 'd' || key == 'e' || key == 'c') return ListCommand{"", key, record};
    return ListCommand{advertisement_file(record), 0, record};
}

// ---- keys ------------------------------------------------------------------
// Arrow moves only change the slot; the caller then moves the arrow. Page
// moves draw the page they lead to, arrow included.

void arrow_up(const ListPage& p) {
    int& slot = g_list.cursor_slot;
    slot = slot == 0 ? p.shown - 1 : slot - 1;
}

void arrow_down(const ListPage& p) {
    int& slot = g_list.cursor_slot;
    slot = slot == p.shown - 1 ? 0 : slot + 1;
}

// Left and Right both go to the other column, where a name stands there.
void arrow_across(const ListPage& p) {
    int& slot = g_list.cursor_slot;
    if (slot >= kPerColumn)
        slot -= kPerColumn;
    else if (slot + kPerColumn < p.shown)
        slot += kPerColumn;
}

void show_page(ListPage& p, int& page_number, int page) {
    p.page = page_number = page;
    draw_page(p);
}

// Home: the first name of the first page. The page asked for becomes 0
// too, even when a shrunken list already shows page 0 in its place.
void first_page(ListPage& p, int& page_number) {
    g_list.cursor_slot = 0;
    if (p.page > 0) {
        show_page(p, page_number, 0);
    } else {
        page_number = 0;
        list_draw_cursor(0, false);
    }
}

// End: the last name of the last page.
void last_page(ListPage& p, int& page_number) {
    if (p.page < p.last_page()) {
        g_list.cursor_slot = kPerPage - 1;  // brought down to the last name shown
        show_page(p, page_number, p.last_page());
    } else {
        g_list.cursor_slot = p.shown - 1;
        list_draw_cursor(g_list.cursor_slot, false);
    }
}

// PgUp and PgDn, within the pages there are; the arrow keeps its slot.
void turn_page(ListPage& p, int& page_number, int page) {
    if (page >= 0 && page <= p.last_page()) show_page(p, page_number, page);
}

// '/': the arrow goes to the next board whose name holds the text typed,
// on whichever page that is; the list itself stays as it is.
void find_board(ListPage& p, int& page_number) {
    const int at = find_prompt(p.matches, p.page * kPerPage + g_list.cursor_slot, p.find_note);
    if (p.find_note) return;  // the note stays until the next key
    if (at >= 0) g_list.cursor_slot = at % kPerPage;
    if (at >= 0 && at / kPerPage != p.page) {
        show_page(p, page_number, at / kPerPage);
        return;
    }
    draw_last_footer_line();
    list_draw_cursor(g_list.cursor_slot, false);
}

// A note on row 25, in place of the editor's keys until the next key.
void put_list_note(ListPage& p, const std::string& text) {
    con_set_attr(pc_attr(kWhite, kBlue));
    con_goto(1, 25);
    con_clear_eol();
    put_centered(25, text);
    draw_park_cursor(kBlue);
    p.find_note = true;
}

// 'n': hides the boards that do not answer, or shows them again, and says
// so on row 25. The arrow stays on its board while it is listed, else goes
// to the next one listed. False when no board is left to list.
bool toggle_not_answering(ListPage& p, int& page_number) {
    if (p.marks.empty()) {
        put_list_note(p, "No board has been tried yet: every one is shown.");
        return true;
    }
    const int under = p.record_at(g_list.cursor_slot);
    g_list.hiding = !g_list.hiding;
    int hidden = 0;
    p.matches = build_matches(p, &hidden);
    if (p.matches.empty()) return false;
    const auto at = std::lower_bound(p.matches.begin(), p.matches.end(), under);
    const int position = static_cast<int>(
        at == p.matches.end() ? p.matches.size() - 1 : static_cast<size_t>(at - p.matches.begin()));
    g_list.cursor_slot = position % kPerPage;
    show_page(p, page_number, position / kPerPage);
    put_list_note(p, g_list.hiding
                         ? "Boards that do not answer hidden (" + std::to_string(hidden) +
                               ").  N shows them again."
                         : std::string("Boards that do not answer shown.  N hides them again."));
    return true;
}

}  // namespace

void list_draw_cursor(int slot, bool first) {
    const int previous = g_list.previous_slot;
    if (!first) put_arrow(slot_column(previous), slot_row(previous), kLightGreen, false);
    put_arrow(slot_column(slot), slot_row(slot), kLightGreen);
    draw_park_cursor(kBlue);
    g_list.previous_slot = slot;
}

ListCommand list_screen(int& page_number) {
    // Another node may have changed init since we read it.
    store_refresh();
    ListPage p;
    p.marks = store_board_marks();
    int hidden = 0;
    p.matches = build_matches(p, &hidden);
    if (p.matches.empty()) {
        draw_header();
        return empty_list(hidden);
    }
    // After the list shrank (a narrower choice, a delete) the page may lie
    // beyond the last: show the last one, and keep the page asked for, so
    // that the list comes back there when it grows again.
    p.page = std::clamp(page_number, 0, p.last_page());
    draw_page(p);

    for (;;) {
        const CommandKey k = command_read();
        if (p.find_note) {
            p.find_note = false;
            draw_last_footer_line();
            list_draw_cursor(g_list.cursor_slot, false);
        }
        switch (k.command) {
            case Command::kCtrlC:
            case Command::kEscape:
            case Command::kAdd:
            case Command::kSelect: return ListCommand{"", k.key, -1};
            case Command::kEnter:
            case Command::kSpace:
            case Command::kDelete:
            case Command::kEdit:
            case Command::kCall: return board_command(p, k.key);
            case Command::kUp: arrow_up(p); break;
            case Command::kDown: arrow_down(p); break;
            case Command::kLeft:
            case Command::kRight: arrow_across(p); break;
            case Command::kHome: first_page(p, page_number); continue;
            case Command::kEnd: last_page(p, page_number); continue;
            case Command::kPgUp: turn_page(p, page_number, p.page - 1); continue;
            case Command::kPgDn: turn_page(p, page_number, p.page + 1); continue;
            case Command::kFind: find_board(p, page_number); continue;
            case Command::kHide:
                if (toggle_not_answering(p, page_number)) continue;
                return ListCommand{"", k.key, -1};  // drawn anew: the empty list
            default: break;
        }
        list_draw_cursor(g_list.cursor_slot, false);
    }
}
