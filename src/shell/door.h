// A session as a door or a telnet service runs it: what the BBS and the
// site say is taken in before the console starts, so that any fault in it
// ends the program with the terminal untouched.
#pragma once

#include <string>

#include "console/console.h"
#include "shell/options.h"

struct DoorPlan {
    bool run = true;
    int status = 0;
    std::string err;          ///< for standard error, line end included
    std::string caller_line;  ///< for the caller, when the program ends before it starts
    int caller_fd = 1;        ///< where the caller's line goes
};

/// Reads dialboard.conf (in the current directory), the drop file and the
/// log's place; fills in g_directory, the site's texts, the session log, the
/// caller's time and `console`.
/// Returns run == false with what to say and the status when the session
/// must not start.
DoorPlan door_prepare(const Options& options, ConsoleOptions& console);

/// After the console has started: the caller's time starts to run and the
/// session log is written however the program ends.
void door_begin();
