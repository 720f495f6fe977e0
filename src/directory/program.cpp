#include "directory/program.h"

#include "console/console.h"
#include "directory/dir_lock.h"

namespace {

void red_notice(int row, const std::string& text) {
    con_set_color(12);
    con_goto(5, row);
    con_write(text);
}

}  // namespace

void show_waiting_notice() {
    con_set_color(14);
    con_goto(1, 21);
    con_clear_eol();
    con_goto(5, 21);
    con_write("Waiting for another node to finish with the directory...");
    con_flush();
}

int load_directory() {
    std::string problem;
    DirectoryLoad load;
    {
        // A copy killed half-way through a delete, or through a save, left
        // work or waste behind; whoever starts next under the lock sees to
        // it. A folder we cannot lock we cannot repair either, and a copy
        // that only reads changes nothing.
        const bool writer = !g_program.read_only;
        const DirLock lock =
            dir_lock(g_program.init_path, writer ? LockMode::kExclusive : LockMode::kShared,
                     show_waiting_notice, writer);
        if (lock.held() && writer) {
            problem = directory_recover(g_program.init_path);
            directory_remove_stale_temps(g_program.init_path);
        }
        g_program.loaded = directory_stamp(g_program.init_path);
        load = directory_read(g_program.init_path, g_program.directory);
    }
    if (load.status == LoadStatus::kMissing) {
        con_set_attr(0x07);
        con_clear();
        // A start-up that fails must not report success to the shell or
        // the BBS that started us: status 1.
        con_exit_with_message(1, "\nError opening file \"init\"\n\n");
    }
    if (load.status == LoadStatus::kDamaged) {
        con_set_attr(0x0C);
        for (int row = 23; row <= 25; row++) {
            con_goto(1, row);
            con_clear_eol();
        }
        con_goto(3, 23);
        con_write(load.problem);
        con_goto(3, 24);
        con_write("Before the first change it is kept as it was, as init.bak.  Press any key.");
        con_read_key();
    }
    if (!problem.empty()) {
        red_notice(23, problem);
        red_notice(24, "Press any key.");
        con_read_key();
    }
    return directory_count();
}

bool refresh_directory() {
    // A directory not read from a file has nothing to follow.
    if (!g_program.loaded.exists) return false;
    return directory_reload_if_changed(g_program.init_path, g_program.directory, g_program.loaded,
                                       show_waiting_notice, !g_program.read_only);
}

ChangeStatus change_directory(const DirectoryChange& change) {
    const ChangeResult r = directory_change(g_program.init_path, g_program.directory,
                                            g_program.loaded, change, show_waiting_notice);
    if (r.status == ChangeStatus::kFailed) {
        red_notice(23, "Could not save init: " + r.reason + "  Press any key.");
        con_read_key();
    } else if (r.status == ChangeStatus::kChangedElsewhere) {
        red_notice(23, "The directory was changed on another node.  Press any key.");
        con_read_key();
    } else if (!r.rename_problem.empty()) {
        red_notice(23, r.rename_problem);
        red_notice(24, "Press any key.");
        con_read_key();
    }
    return r.status;
}

std::string editing_refusal() {
    return directory_write_refusal(g_program.init_path);
}

bool save_directory() {
    const std::string reason = directory_write(g_program.init_path, g_program.directory);
    if (reason.empty()) {
        g_program.loaded = directory_stamp(g_program.init_path);
        return true;
    }
    con_set_color(12);
    con_goto(5, 23);
    con_write("Could not save init: " + reason + "  Press any key.");
    con_read_key();
    return false;
}
