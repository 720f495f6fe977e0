#include "shell/main_loop.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "browse/list_screen.h"
#include "console/console.h"
#include "directory/dir_lock.h"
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
    con_read_key();
}

// A folder or init we cannot write is said before any typing, in the same
// place, with the reason.
void cannot_write_notice(const std::string& reason) {
    con_set_color(12);
    put_centered(21, "Read-only: " + reason + ".  Press any key.");
    con_read_key();
}

// The record of the board `chosen` in the directory as reloaded: the same
// 47 bytes, nearest to where it stood. -1 when it is gone.
int find_board(const BbsRecord& chosen, int was) {
    const auto& records = g_program.directory.records;
    uint8_t want[kRecordSize], have[kRecordSize];
    record_encode(chosen, want);
    int found = -1;
    for (int i = 0; i < static_cast<int>(records.size()); i++) {
        record_encode(records[static_cast<size_t>(i)], have);
        if (std::equal(want, want + kRecordSize, have) &&
            (found < 0 || std::abs(i - was) < std::abs(found - was)))
            found = i;
    }
    return found;
}

}  // namespace

void show_introduction() {
    con_clear();
    show_text_file("intro");
    con_set_color(15);
    put_centered(25, "Press any key to continue.");
    con_read_key();
}

void show_advertisement(const std::string& file, DirLock* held) {
    con_set_attr(0x07);
    con_clear();
    con_text_begin();
    con_text_write("\n");
    show_text_file(file.c_str());
    // The file is read: other nodes may change the directory while the
    // caller reads.
    if (held) *held = DirLock{};
    con_set_color(15);
    put_centered(25, "Press any key to return to menu.");
    con_read_key();
}

// The file is opened under the shared lock, so that no delete renames the
// files meanwhile, and looked up afresh when another node changed init
// since the list was drawn.
void open_advertisement(const ListCommand& command) {
    std::string file = command.file;
    if (command.record < 0 || command.record >= directory_count()) {
        show_advertisement(file);
        return;
    }
    const BbsRecord chosen = g_program.directory.records[static_cast<size_t>(command.record)];
    DirLock lock =
        dir_lock(g_program.init_path, LockMode::kShared, show_waiting_notice, !g_program.read_only);
    if (refresh_directory()) {
        const int record = find_board(chosen, command.record);
        if (record < 0) return;  // gone: the list shows what is there now
        file = advertisement_file(record);
    }
    show_advertisement(file, &lock);
}

bool is_editor_key(int key) {
    return key == 'a' || key == 'e' || key == 'd';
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
            open_advertisement(command);
            continue;
        }
        const int key = std::tolower(command.key);
        if (g_program.read_only && is_editor_key(key)) {
            read_only_notice();
            continue;
        }
        if (is_editor_key(key)) {
            if (const std::string reason = editing_refusal(); !reason.empty()) {
                cannot_write_notice(reason);
                continue;
            }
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
