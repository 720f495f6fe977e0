/*
 * Links the screens to the shared directory: the refresh passes the waiting notice to the reload
 * as its callback.
 */
#include "ui/directory_view.h"

#include "console/console.h"
#include "console/palette.h"
#include "directory/directory_state.h"

void directory_view_waiting_notice() {
    con_set_color(kYellow);
    // Cleared from column 1 before the text starts at column 5, so nothing older stays in front of
    // it.
    con_goto(1, 21);
    con_clear_eol();
    con_goto(5, 21);
    con_write("Waiting for another node to finish with the directory...");
    con_flush();
}

bool directory_view_refresh() {
    // A directory not read from a file has nothing to follow.
    if (!g_directory.loaded.exists) return false;
    return directory_reload_if_changed(g_directory.init_path, g_directory.directory,
                                       g_directory.loaded, directory_view_waiting_notice,
                                       !g_directory.read_only);
}
