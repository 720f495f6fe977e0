#include "editor/record_editor.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "console/console.h"
#include "directory/program.h"
#include "selection/selection_menu.h"
#include "ui/draw.h"
#include "ui/line_editor.h"

namespace {

// The name prompt holds what a record's name can: 34 characters.
constexpr int kNameLine = static_cast<int>(kNameMax) + 1;

void clear_prompt_rows() {
    con_set_color(kWhite);
    for (int row = 20; row <= 25; row++) {
        con_goto(1, row);
        con_clear_eol();
    }
}

// Saves the directory as changed; when that fails the change is taken back,
// so that what the list shows is what `init` holds. True when saved.
bool save_or_undo(const Directory& before) {
    if (save_directory()) return true;
    g_program.directory = before;
    return false;
}

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Renames without ever replacing a file that is there.
int rename_keeping(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system that cannot promise it: look first.
    if (exists(to)) return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// The first of file.deleted, file.deleted.1, ... that is not taken.
std::string aside_name(const std::string& file) {
    std::string name = file + ".deleted";
    for (int n = 1; exists(name); n++) name = file + ".deleted." + std::to_string(n);
    return name;
}

// After record `deleted` of `old_count` went: its file goes aside and every
// later board's file moves down one number with it. A board without a file
// stays without one. Failures are reported, and the rest still tried.
void renumber_advertisements(int deleted, int old_count) {
    std::string failure;
    int failures = 0;
    auto move = [&](const std::string& from, const std::string& to) {
        if (!exists(from)) return;
        if (const int err = rename_keeping(from, to)) {
            if (failures++ == 0) failure = "Could not rename " + from + ": " + std::strerror(err);
        }
    };
    const std::string deleted_file = advertisement_file(deleted);
    move(deleted_file, aside_name(deleted_file));
    for (int i = deleted + 1; i < old_count; i++)
        move(advertisement_file(i), advertisement_file(i - 1));
    if (failures == 0) return;
    if (failures > 1) failure += " (and " + std::to_string(failures - 1) + " more)";
    put_notice(5, 23, failure);
    notice_wait(5, 24, "Press any key.");
}

// Adds a board (`record` -1) or edits one: the name, then the categories.
void change_record(int record) {
    const bool adding = record < 0;
    auto& records = g_program.directory.records;
    if (adding && directory_count() >= kMaxRecords) {
        clear_prompt_rows();
        notice_wait(5, 22,
                    "The directory is full: init holds at most 32767 boards.  Press any key.");
        return;
    }
    const Selection users_choice = g_program.selection;
    BbsRecord working = adding ? BbsRecord{} : records[static_cast<size_t>(record)];
    g_program.selection = working.attributes;

    clear_prompt_rows();
    con_goto(5, 22);
    con_write("BBS Name:  ");
    const std::optional<std::string> typed = con_read_line(kNameLine);
    if (!typed) {  // Esc: the add or edit is abandoned, nothing written
        g_program.selection = users_choice;
        return;
    }
    const std::string& name = *typed;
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

    const Directory before = g_program.directory;
    if (adding)
        records.push_back(working);
    else
        records[static_cast<size_t>(record)] = working;
    save_or_undo(before);
}

}  // namespace

void add_record() {
    change_record(-1);
}

void edit_record(int record) {
    change_record(record);
}

void delete_record(int record) {
    clear_prompt_rows();
    if (directory_count() < 2) {
        con_goto(5, 22);
        con_write("You cannot delete the last BBS!  Press any key.");
        con_wait_key();
        return;
    }
    con_goto(5, 22);
    con_write("Delete BBS at arrow:  Are you sure?  ");
    const int answer = con_wait_key();
    if (answer != 'y' && answer != 'Y') return;

    const int old_count = directory_count();
    const Directory before = g_program.directory;
    auto& records = g_program.directory.records;
    records.erase(records.begin() + record);
    if (save_or_undo(before)) renumber_advertisements(record, old_count);
}

bool save_directory() {
    const std::string reason = directory_write(g_program.init_path, g_program.directory);
    if (reason.empty()) return true;
    notice_wait(5, 23, "Could not save init: " + reason + "  Press any key.");
    return false;
}
