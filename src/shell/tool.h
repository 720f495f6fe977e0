// Runs the SysOp tool the command line asked for (--check, --export,
// --import, --new) instead of the screens: text out, text for errors, a status.
#pragma once

#include <string>

struct Options;

/// What --export writes: a table of the boards (tools/export.h) or the web
/// page (pictures/html_export.h).
enum class ToolExport { kJson, kCsv, kSyncterm, kHtml };

/// The format called `name` ("json", "csv", "syncterm", "html"; any case). False when
/// unknown, `format` untouched.
bool tool_export_from_name(const std::string& name, ToolExport& format);

/// The names tool_export_from_name knows, for messages: "json, csv, syncterm or html".
std::string tool_export_names();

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
/// The web page is made whole before it goes out (with tool_finish) or
/// is not made at all.
ToolOutcome tool_run(const Options& options, std::string import_text,
                     const std::string& import_folder);

/// Writes the outcome out as the program ends: `out` to standard output,
/// which is then closed, and `err` to standard error. Returns the status
/// to exit with: the outcome's, or at least 1 when standard output could
/// not take all of `out` (a full disk, a closed pipe), which is then said
/// in one more line on standard error.
int tool_finish(const Options& options, const ToolOutcome& outcome);
