/*
 * Blanks row 21, writes a yellow notice there and flushes it, leaving the colour yellow.
 */
#include "ui/directory_view.h"

#include "console/console.h"
#include "console/palette.h"

void directory_view_waiting_notice() {
    con_set_color(kYellow);
    con_goto(1, 21);
    con_clear_eol();
    con_goto(5, 21);
    con_write("Waiting for another node to finish with the directory...");
    con_flush();
}
