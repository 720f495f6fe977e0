// Runs the SysOp tool the command line asked for (--check, --export,
// --import, --new, --probe) instead of the screens: text out, text for
// errors, a status.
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

/// What --import reads before the directory is entered.
struct ImportInput {
    std::string text;    ///< the file --import names
    std::string diff;    ///< the file --diff names, if any
    std::string folder;  ///< the folder the --import file is in, absolute
};

/// Reads the files --import and --diff name, relative to the folder the
/// program was started in; call it before entering the directory. Returns
/// false, with `outcome` set to the failure (status 1), when one cannot be
/// read.
bool tool_read_import(const Options& options, ImportInput& files, ToolOutcome& outcome);

/// Runs options.tool in the current folder (the directory already
/// entered). `import_files` are from tool_read_import, taken over, so that
/// a large file is not held twice.
/// The web page is made whole before it goes out (with tool_finish) or
/// is not made at all.
ToolOutcome tool_run(const Options& options, ImportInput import_files);

/// Writes the outcome out as the program ends: `out` to standard output,
/// which is then closed, and `err` to standard error. Returns the status
/// to exit with: the outcome's, or at least 1 when standard output could
/// not take all of `out` (a full disk, a closed pipe), which is then said
/// in one more line on standard error.
int tool_finish(const Options& options, const ToolOutcome& outcome);
