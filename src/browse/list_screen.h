// The list screen, the program's main menu: the boards that match the
// user's choice of categories, 24 to a page in two columns, an arrow to
// move over them, and the command the user gives.
//
// Slot s (0-23) stands in the left (s < 12) or right column of the two
// that the ui's draw_arrow_column places, on row s % 12 + 9: the arrow takes
// three columns there and the name starts three further on. The cell
// before the arrow's holds the board's mark, once the probe has tried it
// (ui/draw.h's put_board_mark).
#pragma once

#include <string>

#include "browse/list_state.h"

struct ListCommand {
    std::string file;  ///< "file%04i" of the board under the arrow, for Enter and Space
    int key = 0;       ///< when `file` is empty: 3, 27, 'a', 's', 'd', 'e', 'c', or 'n' (draw anew)
    int record = -1;   ///< for `file`, 'd', 'e' and 'c': the record of the board under the arrow
};

/// Shows the list and returns the user's command. `page_number` is kept by
/// the caller so that the list comes back on the same page; a page beyond
/// the last (the list shrank) shows the last one. Reads and changes the
/// arrow's slot in g_list; the directory only to reload it when another
/// node changed `init`.
ListCommand list_screen(int& page_number);

/// Draws the arrow at `slot`, first blanking it at the previous slot unless
/// `first`, and parks the cursor at (1,1), blue on blue.
void list_draw_cursor(int slot, bool first);
