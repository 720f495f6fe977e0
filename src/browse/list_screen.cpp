#include "browse/list_screen.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "console/console.h"
#include "directory/program.h"
#include "shell/helpers.h"

namespace {

constexpr int kPerPage = 24;
constexpr int kPerColumn = 12;

struct ListPage {
    std::vector<int> matches;  ///< record numbers that match, in record order
    int page = 0;
    int shown = 0;  ///< names on the page on show
    int last_page() const { return (static_cast<int>(matches.size()) - 1) / kPerPage; }
    int record_at(int slot) const { return matches[static_cast<size_t>(page * kPerPage + slot)]; }
};

int slot_column(int slot) { return (slot / kPerColumn) * 40 + 2; }
int slot_row(int slot) { return slot % kPerColumn + 9; }

std::vector<int> build_matches() {
    std::vector<int> matches;
    const auto& records = g_program.directory.records;
    for (size_t i = 0; i < records.size(); i++)
        if (record_matches(records[i], g_program.selection)) matches.push_back(static_cast<int>(i));
    return matches;
}

void draw_header() {
    con_set_attr(0x1F);
    con_clear();
    put_centered(2, "Dialboard");
    put_centered(3, "Written by the Dialboard team for Quillhaven BBS");
    put_centered(5, "Version with editor - For SysOp Use Only.");
    char total[48];
    std::snprintf(total, sizeof total, "Total number of BBS's:  %i", directory_count());
    put_centered(6, total);
    con_set_color(14);
}

// The screen when no board matches; only Esc, Ctrl+C, S and A lead on.
// Every value the key reader gives is folded and compared, the scan code
// of an extended key too (Del, scan code 83, reads as 's').
ListCommand empty_list() {
    put_centered(9, "Selection criteria too strict.");
    put_centered(10, "No BBS's selected.");
    put_centered(13, "Press S to select categories, or ESC to exit the program.");
    put_centered(14, "Press A to add a new BBS.");
    for (;;) {
        const int key = std::tolower(con_read_key());
        if (key == 3 || key == 27 || key == 's' || key == 'a') return ListCommand{"", key, -1};
    }
}

void draw_names(ListPage& p) {
    const int first = p.page * kPerPage;
    p.shown = std::min(kPerPage, static_cast<int>(p.matches.size()) - first);
    for (int slot = 0; slot < p.shown; slot++) {
        con_goto(slot_column(slot) + 3, slot_row(slot));
        // Names are drawn as glyphs: a control code in a name can never
        // move the cursor or ring the bell.
        con_write_glyphs(record_name(g_program.directory.records[static_cast<size_t>(p.record_at(slot))]));
    }
}

void draw_footer(const ListPage& p) {
    con_set_color(11);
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
    put_centered(25, "Press A to add a new BBS, or E to edit, or D to delete.");
}

void draw_page(ListPage& p) {
    draw_header();
    draw_names(p);
    draw_footer(p);
    int& slot = g_program.cursor_slot;
    slot = std::clamp(slot, 0, p.shown - 1);
    draw_list_cursor(slot, true);
}

ListCommand board_command(const ListPage& p, int key) {
    const int record = p.record_at(g_program.cursor_slot);
    if (key == 'd' || key == 'e') return ListCommand{"", key, record};
    char file[16];
    std::snprintf(file, sizeof file, "file%04i", record);
    return ListCommand{file, 0, -1};
}

}  // namespace

void draw_list_cursor(int slot, bool first) {
    con_set_color(10);
    if (!first) {
        con_goto(slot_column(g_program.previous_slot), slot_row(g_program.previous_slot));
        con_write("   ");
    }
    con_goto(slot_column(slot), slot_row(slot));
    con_write("-->");
    con_set_color(1);
    con_goto(1, 1);
    con_clear_eol();
    g_program.previous_slot = slot;
}

ListCommand list_screen(int& page_number) {
    ListPage p;
    p.matches = build_matches();
    if (p.matches.empty()) {
        draw_header();
        return empty_list();
    }
    // After the list shrank (a narrower choice, a delete) the page may lie
    // beyond the last: show the last one, and keep the page asked for, so
    // that the list comes back there when it grows again.
    p.page = std::clamp(page_number, 0, p.last_page());
    draw_page(p);

    int& slot = g_program.cursor_slot;
    for (;;) {
        const int key = read_command_key();
        switch (key) {
            case 3:
            case 27:
            case 'a':
            case 's': return ListCommand{"", key, -1};
            case 13:
            case ' ':
            case 'd':
            case 'e': return board_command(p, key);
            case '8': slot = slot == 0 ? p.shown - 1 : slot - 1; break;
            case '2': slot = slot == p.shown - 1 ? 0 : slot + 1; break;
            case '4':
            case '6':
                if (slot > 11)
                    slot -= 12;
                else if (slot + 12 < p.shown)
                    slot += 12;
                break;
            case '7':  // Home
                slot = 0;
                if (p.page > 0) {
                    p.page = page_number = 0;
                    draw_page(p);
                    continue;
                }
                break;
            case '1':  // End
                if (p.page < p.last_page()) {
                    p.page = page_number = p.last_page();
                    slot = kPerPage - 1;
                    draw_page(p);
                    continue;
                }
                slot = p.shown - 1;
                break;
            case '9':  // PgUp
                if (p.page > 0) {
                    p.page = page_number = p.page - 1;
                    draw_page(p);
                }
                continue;
            case '3':  // PgDn
                if (p.page < p.last_page()) {
                    p.page = page_number = p.page + 1;
                    draw_page(p);
                }
                continue;
            default: break;
        }
        draw_list_cursor(slot, false);
    }
}
