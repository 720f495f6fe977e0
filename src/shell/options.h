// The command line: which directory to run in, the output encoding,
// whether callers may change the directory, and how long an idle caller
// is kept. Parsing is kept apart from
// acting on it, so that every case can be checked without a terminal.
#pragma once

#include <string>

#include "console/console.h"
#include "shell/tool.h"
#include "tools/import.h"
#include "tools/probe.h"

/// A SysOp tool run instead of the screens: it prints and ends.
enum class Tool { kNone, kCheck, kExport, kImport, kNew, kProbe };

/// What the user asked for. With no arguments: the current directory,
/// the encoding chosen by the console, the editor open.
struct Options {
    std::string directory;  ///< where to run; "" for the current directory
    CharsetChoice charset = CharsetChoice::kAuto;
    ColoursChoice colours = ColoursChoice::kAuto;  ///< --colours
    bool read_only = false;
    /// --idle in seconds; 0 never; kIdleAuto leaves it to the console.
    int idle_seconds = kIdleAuto;
    bool telnet = false;   ///< speak telnet on the link
    std::string dropfile;  ///< the BBS's DOOR32.SYS or DORINFO1.DEF, absolute; "" for none
    bool sysop = false;    ///< with a drop file: the editor stays open
    std::string log;       ///< the session log, absolute; "" for none
    std::string errors;    ///< where standard error goes, absolute; "" where it is
    double minute = 60;    ///< seconds in a minute of the caller's time (tests shorten it)
    Tool tool = Tool::kNone;
    ToolExport export_format = ToolExport::kJson;
    std::string import_file;  ///< as given, relative to where the program was started
    ImportFormat import_format = ImportFormat::kAuto;
    std::string import_diff;    ///< --diff: a nodelist's difference file, as given; "" for none
    std::string new_directory;  ///< --new: the folder to make, from the directory run in
    bool import_keep_going = false;  ///< --keep-going: import the good rows of a faulty file
    bool import_shorten = false;     ///< --shorten: cut names too long for a record
    bool import_prune = false;       ///< --prune: delete boards an earlier import made, now gone
    bool import_dry_run = false;     ///< --dry-run: say what an import would do, change nothing
    bool verbose = false;            ///< --verbose: --check lists every note, none grouped
    /// --probe and --prune-silent (Tool::kProbe): what to probe, how many
    /// at once, and what to delete.
    ProbeToolRequest probe;
};

/// The outcome of parsing: run with `options`, or end at once with
/// `status`, writing `out` to standard output and `err` to standard error.
struct ParsedOptions {
    bool run = true;
    Options options;
    int status = 0;   ///< 0 after --help and --version, 2 for bad usage
    std::string out;  ///< the help or version text
    std::string err;  ///< one line naming the fault, then "Try 'dialboard --help'."
};

/// Parses the arguments with getopt_long (argv[0] is the program's name).
/// Never fails: bad usage comes back as run == false with status 2. Touches
/// neither the terminal nor the file system, but reads the current folder:
/// --dropfile, --log and --errors come back absolute, taken from where the program
/// was started; getopt's own messages are off.
ParsedOptions options_parse(int argc, char* argv[]);

/// Makes the folder the options name, if any, the directory's
/// (store_use_folder). Returns "" on success, or the one line to show on
/// standard error (the folder and why it cannot be used).
std::string options_enter_directory(const Options& options);
