#include "shell/main_loop.h"

#include <cctype>

#include "browse/list_screen.h"
#include "console/console.h"
#include "directory/program.h"
#include "editor/record_editor.h"
#include "selection/selection_menu.h"
#include "shell/helpers.h"

namespace {

// Callers of a door may browse but never change the directory: the
// editor's keys only say so, on the list, until the next key.
void read_only_notice() {
    con_set_color(12);
    put_centered(21, "This directory is read-only.  Press any key.");
    con_wait_key();
}

bool is_editor_key(int key) {
    return key == 'a' || key == 'e' || key == 'd';
}

}  // namespace

void show_introduction() {
    con_clear();
    show_text_file("intro");
    con_set_color(15);
    put_centered(25, "Press any key to continue.");
    con_wait_key();
}

void show_advertisement(const std::string& file) {
    con_set_attr(0x07);
    con_clear();
    con_text_begin();
    con_text_write("\n");
    show_text_file(file.c_str());
    con_set_color(15);
    put_centered(25, "Press any key to return to menu.");
    con_wait_key();
}

void goodbye_screen() {
    con_set_attr(0x75);
    con_clear();
    put_centered(10, "Thank you for using Dialboard v1.0");
    put_centered(12, "Please make sure to send your new Adds to:");
    con_set_color(4);
    put_centered(14, "QUILLHAVEN BBS");
    con_set_color(1);
    put_centered(16, kQuillhavenPhone);
    put_centered(17, "1200-14400 baud support with v.32");
    con_set_attr(0x07);
    con_goto(1, 24);
    con_clear_eol();
    con_goto(1, 25);
    con_clear_eol();
    con_goto(1, 24);
    con_exit(0);
}

void main_loop() {
    g_program.selection = Selection{};
    show_introduction();
    load_directory();
    int page_number = 0;
    for (;;) {
        const ListCommand command = list_screen(page_number);
        if (!command.file.empty()) {
            show_advertisement(command.file);
            continue;
        }
        const int key = std::tolower(command.key);
        if (g_program.read_only && is_editor_key(key)) {
            read_only_notice();
            continue;
        }
        switch (key) {
            case 3:
            case 27: goodbye_screen();
            case 'a':
            case 'e': edit_record(command); break;
            case 'd': delete_record(command); break;
            case 's': selection_menu(); break;
            default: break;
        }
    }
}
