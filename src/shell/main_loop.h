// The program's entry and command loop, and the fixed screens that stand
// outside the menus: the introduction, the advertisement view and the
// goodbye screen.
#pragma once

#include <string>

#include "directory/dir_lock.h"

struct DirLock;

/// Runs the program: introduction, directory, then the list and its
/// commands, until the session ends (ConsoleEnd: the goodbye, a hang-up...).
[[noreturn]] void main_loop();

/// In a folder with none of the directory's files (a first run, not a
/// copy that lost some): the message for standard error, saying where it
/// looked and how to make or find a directory (--new, -C, the sample
/// beside the program). "" when any of the files is there.
std::string first_run_check();

/// Loads `init` into g_directory.directory and returns the count. A missing
/// file ends the program (status 1) with its message and a hint on standard
/// error; a damaged one is loaded as far as it goes and the user is told so
/// in light red.
int load_directory();

/// Clears the screen in the start-up attribute, shows `intro`, and waits for a key.
void show_introduction();

/// Shows a board's advertisement file and waits for a key. When the file
/// does not exist, a plain screen names board `record` and says so. `held`,
/// when given, is the directory lock the file was opened under; it is given
/// up once the file is shown, before the wait. On the SysOp's copy (not
/// read-only) the plain screen offers W, which writes the board's
/// advertisement (write_advertisement) and shows it.
void show_advertisement(const std::string& file, int record = -1, DirLock* held = nullptr);

/// Enter or Space on the list: shows the advertisement of the board the
/// command names, or of that same board where it stands now when another
/// node changed the directory since; nothing when it is gone.
struct ListCommand;
void open_advertisement(const ListCommand& command);

/// Draws the goodbye screen, for the endings that show it.
void goodbye_draw();

/// The goodbye screen; ends the session (ConsoleEnd, kGoodbye): status 0,
/// a caller's line after the screen has stayed up a moment.
[[noreturn]] void goodbye_screen();
