// The selection menu: ticks categories on the two selection pages. It works
// in place on the program-wide Selection: Space flips the bits of the option
// under the arrow in the mask of the page on show.
#pragma once

/// Runs the menu from page 0. Returns true when left with Enter (the choice
/// accepted); false when left with Esc, 'q' or Ctrl+C (all three masks of
/// the Selection cleared) or when a page file is missing.
bool selection_menu();
