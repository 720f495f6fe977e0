// The program's entry and command loop, and the fixed screens that stand
// outside the menus: the introduction, the advertisement view and the
// goodbye screen.
#pragma once

#include <string>

#include "directory/store.h"

/// Runs the program: introduction, directory, then the list and its
/// commands, until the session ends (ConsoleEnd: the goodbye, a hang-up...).
[[noreturn]] void main_loop();

/// In a folder with none of the directory's files (a first run, not a
/// copy that lost some): the message for standard error, saying where it
/// looked and how to make or find a directory (--new, -C, the sample
/// beside the program). "" when any of the files is there.
std::string main_loop_first_run();

/// Loads `init` into g_directory.directory and returns the count. A missing
/// file ends the program (status 1) with its message and a hint on standard
/// error; a damaged one is loaded as far as it goes and the user is told so
/// in light red.
int load_directory();

/// Clears the screen in the start-up attribute, shows `intro`, and waits for a key.
void show_introduction();

/// Shows a board's advertisement as the store handed it out
/// (store_advertisement) and waits for a key. A board without one gets a
/// plain screen that names it and says so; on the SysOp's copy (not read
/// only) it offers W, which writes the board's advertisement
/// (editor_write_advertisement) and shows it. A file that does not open shows the
/// missing-file screen. Beneath the art, on a row it leaves blank, what the
/// probe found of the board (shell/status_line.h). A board whose
/// advertisement gives its address offers C on a line of its own
/// (call/call.h): C, or `call_at_once`, calls it, and true comes back once
/// the call is over, for the board's screen to be shown again.
bool show_advertisement(const StoreAdvertisement& ad, bool call_at_once = false);

/// Enter or Space on the list: shows the advertisement of the board the
/// command names, or of that same board where it stands now when another
/// node changed the directory since; nothing when it is gone; again after
/// each call from it. A command with no board of the directory shows the
/// file it names. `call_at_once`: C on the list, the board called as its
/// screen comes up.
struct ListCommand;
void open_advertisement(const ListCommand& command, bool call_at_once = false);

/// Draws the goodbye screen, for the endings that show it.
void goodbye_draw();

/// The goodbye screen; ends the session (ConsoleEnd, kGoodbye): status 0,
/// a caller's line after the screen has stayed up a moment.
[[noreturn]] void goodbye_screen();
