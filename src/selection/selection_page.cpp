#include "selection/selection_page.h"

#include <optional>
#include <string>

#include "console/console.h"
#include "directory/directory_state.h"
#include "directory/store.h"
#include "ui/draw.h"
#include "ui/text_file.h"

namespace {

// Free text at (column, row). A position off the screen leaves the cursor
// where it stands, and the text is written there.
void draw_layout_entry(const PageLayout& l) {
    if (!l.column || !l.row) return;
    con_goto(*l.column, *l.row);
    con_write(l.text);
}

// An option: stored and drawn, with its tick when the Selection already
// holds it. A row off the screen is skipped.
void draw_option_entry(const PageOption& o, OptionTable& table) {
    if (!o.on_screen()) return;
    table.mask[*o.row][o.column] = o.mask;
    con_set_color(kYellow);
    con_goto(draw_arrow_column(o.column) + 3, *o.row);
    con_write(o.label_line);
    if (option_selected(o.column, *o.row, o.page, table)) put_arrow(o.column, *o.row, kLightRed);
    con_set_color(kLightCyan);
}

void draw_footer(int page) {
    std::string pages = page == 0 ? "PG DN - Next Page" : "PG UP - Previous Page";
    pages.resize(70, ' ');  // so that both lines start in column 6
    put_centered(23, pages);
    put_centered(24, "SPACE - Toggle Selection    RETURN - Exit    ESC - Select All and Exit");
}

}  // namespace

int selection_page_load(int page, OptionTable& table) {
    con_set_attr(pc_attr(kWhite, kBrown));
    con_clear();
    table = OptionTable{};
    put_centered(2, "Dialboard - Selection Menu");
    con_set_color(kLightCyan);

    const PageFile file = page_file_read(store_path(kPageNames[page]), page);
    if (!file.opened) {
        show_missing_file();
        put_centered(10, "Press any key to return to main menu.");
        con_wait_key();
        return -1;
    }
    for (const PageLayout& l : file.layout) draw_layout_entry(l);
    for (const PageOption& o : file.options) draw_option_entry(o, table);
    draw_footer(page);
    return 0;
}

bool option_selected(int column, int row, int page, const OptionTable& table) {
    if (column < 0 || column > 1 || row < 1 || row > 25) return false;
    const uint32_t option = table.mask[row][column];
    if (page == 0) return (option & g_directory.selection.page0_mask) != 0;
    if (page == 1) return (option & g_directory.selection.page1_mask) != 0;
    return false;
}
