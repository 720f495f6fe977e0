// Runs the SysOp tool the command line asked for (--check, --export,
// --import) instead of the screens: text out, text for errors, a status.
#pragma once

#include <string>

#include "shell/options.h"

struct ToolOutcome {
    int status = 0;
    std::string out;  ///< for standard output
    std::string err;  ///< for standard error
};

/// Reads the file --import names, relative to the folder the program was
/// started in; call it before entering the directory. Returns false, with
/// `outcome` set to the failure (status 1), when it cannot be read.
bool tool_read_import(const Options& options, std::string& text, std::string& folder,
                      ToolOutcome& outcome);

/// Runs options.tool in the current folder (the directory already
/// entered). `import_text` and `import_folder` are from tool_read_import;
/// the text is taken over, so that a large file is not held twice.
ToolOutcome tool_run(const Options& options, std::string import_text,
                     const std::string& import_folder);
