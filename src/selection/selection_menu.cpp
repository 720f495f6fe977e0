#include "selection/selection_menu.h"

#include "console/console.h"
#include "directory/directory_state.h"
#include "selection/selection_page.h"
#include "ui/command.h"
#include "ui/draw.h"

namespace {

constexpr int kRows = 25;

struct Menu {
    OptionTable table;  ///< the options of the page on show
    int page = 0;
    int row = 1;
    int column = 0;
    /// False on a page without any option: there is no arrow, and only
    /// leaving and turning the page do anything.
    bool on_option = false;
    /// Where the arrow was last drawn; page -1 after a page was drawn
    /// afresh, when there is nothing to repaint.
    int previous_page = -1;
    int previous_row = 1;
    int previous_column = 0;
};

uint32_t& selection_mask(int page) {
    return page == 0 ? g_directory.selection.page0_mask : g_directory.selection.page1_mask;
}

int wrap_row(int row) {
    return row < 1 ? kRows : row > kRows ? 1 : row;
}

// The first row holding an option in `column`, looking from `start` in
// steps of `step` (+1 down, -1 up) round the 25 rows; 0 when there is none.
int find_option(const OptionTable& table, int column, int start, int step) {
    int row = start;
    for (int n = 0; n < kRows; n++, row = wrap_row(row + step))
        if (table.mask[row][column] != 0) return row;
    return 0;
}

// Shows `page` with the arrow on the first option met from the current row
// in the current column, stepping by `step`; when that column is empty, on
// the first option of the other one. Returns false when the page file is
// missing (its screen has taken a key).
bool enter_page(Menu& m, int page, int step) {
    m.page = page;
    m.previous_page = -1;
    if (selection_page_load(page, m.table) < 0) return false;
    int row = find_option(m.table, m.column, m.row, step);
    if (row == 0) {
        const int other = 1 - m.column;
        row = find_option(m.table, other, 1, 1);
        if (row != 0) m.column = other;
    }
    m.on_option = row != 0;
    if (m.on_option) m.row = row;
    return true;
}

// The arrow leaves its old place: a chosen option keeps its light red tick.
void repaint_previous(const Menu& m) {
    const bool chosen = option_selected(m.previous_column, m.previous_row, m.page, m.table);
    put_arrow(m.previous_column, m.previous_row, kLightRed, chosen);
}

// White over a chosen option, light green otherwise. Row 1 is then cleared
// brown on brown, where the cursor rests out of the way.
void draw_arrow(Menu& m) {
    if (m.on_option) {
        const bool chosen = option_selected(m.column, m.row, m.page, m.table);
        put_arrow(m.column, m.row, chosen ? kWhite : kLightGreen);
        m.previous_page = m.page;
        m.previous_row = m.row;
        m.previous_column = m.column;
    }
    draw_park_cursor(kBrown);
}

void redraw(Menu& m) {
    const bool moved = m.row != m.previous_row || m.column != m.previous_column;
    if (m.previous_page == m.page && moved) repaint_previous(m);
    draw_arrow(m);
}

// Esc, 'q' and Ctrl+C: the footer's Select All. Nothing chosen lists every board.
void select_all() {
    g_directory.selection = Selection{};
}

void toggle(Menu& m) {
    if (m.on_option) selection_mask(m.page) ^= m.table.mask[m.row][m.column];
}

// Up (-1) or Down (+1) within the column, round the rows; the arrow's own
// option ends the search.
void move_vertically(Menu& m, int step) {
    if (m.on_option) m.row = find_option(m.table, m.column, wrap_row(m.row + step), step);
}

void move_across(Menu& m) {
    if (m.on_option && m.table.mask[m.row][1 - m.column] != 0) m.column = 1 - m.column;
}

// End: the first option of the left column; Home: the last of the right.
// An empty column leaves the arrow where it is.
void move_to_column(Menu& m, int column, int start, int step) {
    const int row = find_option(m.table, column, start, step);
    if (row == 0) return;
    m.row = row;
    m.column = column;
}

// PgDn acts on page 0 only and PgUp on page 1 only. False when the page
// file to show is missing: the menu ends.
bool page_down(Menu& m) {
    return m.page != 0 || enter_page(m, 1, 1);
}

bool page_up(Menu& m) {
    return m.page != 1 || enter_page(m, 0, -1);
}

}  // namespace

bool selection_menu() {
    Menu m;
    if (!enter_page(m, 0, 1)) return false;
    draw_arrow(m);
    for (;;) {
        switch (command_read().command) {
            case Command::kCtrlC:
            case Command::kEscape:
            case Command::kQuit: select_all(); return false;
            case Command::kEnter: return true;
            case Command::kSpace: toggle(m); break;
            case Command::kUp: move_vertically(m, -1); break;
            case Command::kDown: move_vertically(m, 1); break;
            case Command::kLeft:
            case Command::kRight: move_across(m); break;
            case Command::kPgDn:
                if (!page_down(m)) return false;
                break;
            case Command::kPgUp:
                if (!page_up(m)) return false;
                break;
            case Command::kEnd: move_to_column(m, 0, 1, 1); break;
            case Command::kHome: move_to_column(m, 1, kRows, -1); break;
            default: break;
        }
        redraw(m);
    }
}
