#include "directory/program.h"

#include <filesystem>
#include <string>

#include "console/console.h"

namespace {

// A first run in the wrong folder: say where we looked and where to look.
std::string missing_init_hint() {
    std::error_code ignored;
    const std::string here = std::filesystem::current_path(ignored).string();
    return "Looked in " + here + "; give another folder with -C DIR, or try a copy of the sample in " +
           DIALBOARD_SAMPLE_DIR + ".\n";
}

}  // namespace

int load_directory() {
    const DirectoryLoad load = directory_read(g_program.init_path, g_program.directory);
    if (load.status == LoadStatus::kMissing) {
        con_set_attr(0x07);
        con_clear();
        // A start-up that fails must not report success to the shell or
        // the BBS that started us: status 1.
        con_exit_with_message(1, "\nError opening file \"init\"\n\n" + missing_init_hint());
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
        con_write("Before the first change it is kept as it was, as " +
                  directory_backup_name(g_program.init_path) + ".  Press any key.");
        con_wait_key();
    }
    return directory_count();
}

bool save_directory() {
    const std::string reason = directory_write(g_program.init_path, g_program.directory);
    if (reason.empty()) return true;
    con_set_color(12);
    con_goto(5, 23);
    con_write("Could not save init: " + reason + "  Press any key.");
    con_wait_key();
    return false;
}
