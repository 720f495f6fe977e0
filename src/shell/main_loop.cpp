#include "shell/main_loop.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>

#include "browse/list_screen.h"
#include "console/console.h"
#include "directory/program.h"
#include "door/session_log.h"
#include "editor/record_editor.h"
#include "selection/selection_menu.h"
#include "shell/helpers.h"

namespace {

bool is_editor_key(int key) {
    return key == 'a' || key == 'e' || key == 'd';
}

}  // namespace

void show_introduction() {
    con_clear();
    show_text_file("intro");
    con_set_color(15);
    put_centered(25, "Press any key to continue.");
    con_read_key();
}

void show_advertisement(const std::string& file, int record) {
    con_set_attr(0x07);
    con_clear();
    // A board just added has no advertisement yet: a normal state, not
    // a damaged copy of the program.
    struct stat st {};
    if (record >= 0 && record < directory_count() && stat(file.c_str(), &st) != 0 &&
        errno == ENOENT) {
        con_goto(1, 2);
        con_write_glyphs(record_name(g_program.directory.records[static_cast<size_t>(record)]));
        con_goto(1, 4);
        con_write("No advertisement for this board yet.");
    } else {
        con_text_begin();
        con_text_write("\n");
        show_text_file(file.c_str());
    }
    con_set_color(15);
    put_centered(25, "Press any key to return to menu.");
    con_read_key();
}

void goodbye_screen() {
    if (g_session_log.end != SessionEnd::kTimeUp) g_session_log.end = SessionEnd::kGoodbye;
    con_set_attr(0x75);
    con_clear();
    put_centered(10, "Thank you for using Dialboard v1.0");
    put_centered(12, "Please make sure to send your new Adds to:");
    const SiteTexts& texts = g_program.texts;
    con_set_color(4);
    put_centered_glyphs(14, texts.bbs_name.empty() ? "QUILLHAVEN BBS" : texts.bbs_name);
    con_set_color(1);
    put_centered_glyphs(16, texts.phone);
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
            session_log_board(g_session_log, command.record);
            show_advertisement(command.file, command.record);
            continue;
        }
        // Callers may browse but never change the directory.
        const int key = std::tolower(command.key);
        if (g_program.read_only && is_editor_key(key)) continue;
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
