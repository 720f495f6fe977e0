#include "editor/record_editor.h"

#include <string>

#include "console/console.h"
#include "directory/program.h"
#include "editor/line_editor.h"
#include "selection/selection_menu.h"

namespace {

// The name prompt holds what a record's name can: 34 characters.
constexpr int kNameLine = static_cast<int>(kNameMax) + 1;

void clear_prompt_rows() {
    con_set_color(15);
    for (int row = 20; row <= 25; row++) {
        con_goto(1, row);
        con_clear_eol();
    }
}

void notice(int row, const std::string& text) {
    con_set_color(12);
    con_goto(5, row);
    con_write(text);
    con_set_color(15);
}

}  // namespace

void edit_record(const ListCommand& command) {
    const bool adding = command.key == 'a';
    auto& records = g_program.directory.records;
    if (adding && directory_count() >= kMaxRecords) {
        clear_prompt_rows();
        notice(22, "The directory is full: init holds at most 32767 boards.  Press any key.");
        con_read_key();
        return;
    }
    const Selection users_choice = g_program.selection;
    const BbsRecord chosen = adding ? BbsRecord{} : records[static_cast<size_t>(command.record)];
    BbsRecord working = chosen;
    g_program.selection = working.attributes;

    clear_prompt_rows();
    con_goto(5, 22);
    con_write("BBS Name:  ");
    const std::string name = con_read_line(kNameLine);
    if (!name.empty()) record_set_name(working, name);

    bool store = !name.empty() || !adding;
    if (store) {
        if (selection_menu())
            working.attributes = g_program.selection;
        else if (adding)
            store = false;
    }
    g_program.selection = users_choice;
    if (!store) return;

    // Another node may have changed init meanwhile: the change is made on
    // the file as it is now, or refused when the board moved.
    change_directory(DirectoryChange{adding ? ChangeKind::kAdd : ChangeKind::kEdit, command.record,
                                     chosen, working});
}

void delete_record(const ListCommand& command) {
    clear_prompt_rows();
    if (directory_count() < 2) {
        con_goto(5, 22);
        con_write("You cannot delete the last BBS!  Press any key.");
        con_read_key();
        return;
    }
    con_goto(5, 22);
    con_write("Delete BBS at arrow:  Are you sure?  ");
    const int answer = con_read_key();
    if (answer != 'y' && answer != 'Y') return;

    const BbsRecord chosen = g_program.directory.records[static_cast<size_t>(command.record)];
    change_directory(DirectoryChange{ChangeKind::kDelete, command.record, chosen, {}});
}
