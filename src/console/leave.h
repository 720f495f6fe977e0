// Giving the terminal back at the end of a session, once, in the one place
// that ends the program: the last screen sent whole, a caller's goodbye
// left up a moment, the terminal's mode put back.
#pragma once

#include "console/ending.h"

/// Gives the terminal back as `end` needs; never throws. The last screen
/// goes out whole, cursor shown and colours reset, then the tty's mode and
/// the output's flags are put back and `end.message` is written to standard
/// error. With `linger`, on a caller's socket or pipe (not a terminal of our
/// own), the last screen stays up for kLingerMs, or until a key, a hang-up
/// or a fatal signal, before the line drops: a client that closes its window
/// at the drop would otherwise never show it. After a fatal signal nothing
/// more is sent but what a signal leaves on a terminal (colours reset, the
/// cursor shown). Returns the end as it turned out: one that a fatal signal
/// overtook meanwhile is that signal's.
ConsoleEnd con_leave(const ConsoleEnd& end, bool linger);
