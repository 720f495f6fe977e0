#include "shell/options.h"

#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "base/strings.h"
#include "directory/store.h"

#ifndef DIALBOARD_VERSION
// Must be a string literal, since the version message is built by joining it to the literals on
// either side at compile time.
#define DIALBOARD_VERSION "unknown"
#endif

namespace {

constexpr std::string_view kHelp =
    "Usage: dialboard [OPTION]... [DIRECTORY]\n"
    "Browse a directory of bulletin board systems on an 80 x 25 colour screen.\n"
    "The files (init, intro, select.0, select.1, file0000, ...) are read in\n"
    "DIRECTORY, or in the current directory.\n"
    "\n"
    "  -C, --directory=DIR  run in DIR, as the DIRECTORY operand does\n"
    "      --charset=SET    output encoding: utf8, cp437 or auto (the default);\n"
    "                       auto is UTF-8 on a terminal whose locale's codeset\n"
    "                       is UTF-8; on a caller's socket or pipe the caller's\n"
    "                       terminal is asked, and CP437 when it does not answer\n"
    "      --colours=SET    pc: the PC's own colours (brown, not olive) on a\n"
    "                       terminal that is not a PC's, in its 256-colour\n"
    "                       palette or in 24-bit colour; ansi: the sixteen\n"
    "                       colours of the terminal's own palette; auto (the\n"
    "                       default): pc, unless TERM names a terminal with the\n"
    "                       PC's palette or only sixteen colours (CP437\n"
    "                       terminals always get the sixteen)\n"
    "      --read-only      browse only: A, E and D do nothing and init is never\n"
    "                       written (for callers of a door)\n"
    "      --idle=TIME      let a caller go after TIME without a key (90, 90s,\n"
    "                       5m, 1h; at most 24h; 0 never): a notice on row 25,\n"
    "                       then a minute on (or TIME, if shorter) the goodbye\n"
    "                       screen; 5m when standard input is not a terminal\n"
    "                       (a door), never on a terminal\n"
    "      --telnet         speak the telnet protocol on standard input and\n"
    "                       output (served by inetd, systemd or socat)\n"
    "      --dropfile=PATH  take the caller's details from the BBS's DOOR32.SYS\n"
    "                       or DORINFO1.DEF: its socket handle, time left, node\n"
    "                       and name; callers browse only, as with --read-only\n"
    "      --sysop          with --dropfile, keep the editor open\n"
    "      --log=FILE       append one line per session to FILE\n"
    "      --errors=FILE    append standard error to FILE (inetd hands the\n"
    "                       caller's socket on as standard error)\n"
    "\n"
    "Keeping a directory (these print and end; the screen is not used):\n"
    "      --check          check init, select.0, select.1 and the advertisements;\n"
    "                       print each problem as FILE:LINE: error|note: TEXT,\n"
    "                       notes of one kind grouped in one line\n"
    "      --verbose        with --check, list every note on a line of its own\n"
    "      --export=FORMAT  write the boards to standard output as json or csv,\n"
    "                       as a syncterm.lst for a caller's terminal (syncterm),\n"
    "                       or as one web page (html: boards, categories and\n"
    "                       advertisements in colour)\n"
    "      --import=FILE    add the boards of FILE (json, csv, a SyncTERM\n"
    "                       syncterm.lst, or the telnet systems of a FidoNet\n"
    "                       NODELIST.nnn; or a zip holding one), making an\n"
    "                       advertisement for each; a board already there by\n"
    "                       name (or FidoNet address) is updated\n"
    "      --format=FORMAT  the format of FILE: json, csv, syncterm or nodelist\n"
    "                       (by default from its name, then from its content)\n"
    "      --diff=NODEDIFF  apply the FidoNet difference file NODEDIFF to the\n"
    "                       nodelist FILE, and import the list it makes\n"
    "      --new=DIR        make a directory in DIR to start from: no boards yet,\n"
    "                       an intro of its own, the sample's pages and its\n"
    "                       dialboard.conf\n"
    "      --keep-going     import the good rows of FILE, naming each board left\n"
    "                       out and its line (and ending with 1)\n"
    "      --shorten        cut a name longer than 34 characters at a word\n"
    "                       boundary, with a note, rather than refusing it\n"
    "      --prune          after the import, delete the boards an earlier import\n"
    "                       made that FILE no longer has\n"
    "      --dry-run        say what the import would add, update and delete,\n"
    "                       or what --prune-silent would delete, and change nothing\n"
    "      --probe[=BOARD]  try every board whose advertisement gives an address\n"
    "                       (telnet, raw, rlogin or ssh), or the one BOARD (its\n"
    "                       number or its name), and keep what answered in the\n"
    "                       file board-status; print a summary and each board\n"
    "                       whose state changed\n"
    "      --jobs=N         with --probe, try N boards at once (1-256; 32), never\n"
    "                       two on one host\n"
    "      --prune-silent=DAYS  delete the boards that are not answering (3 failed\n"
    "                       tries in a row over 48 hours) and have not answered\n"
    "                       for DAYS days; never a board that was never tried\n"
    "  -h, --help           show this help and exit\n"
    "  -V, --version        show the version and exit\n"
    "\n"
    "An optional dialboard.conf in DIRECTORY names the BBS on the screens.\n"
    "\n"
    "Exit status: 0 when the session ends (a hang-up, or the caller's time up,\n"
    "too), 1 when init cannot be opened or the terminal cannot be set up, 2 for\n"
    "bad usage or a bad drop file, dialboard.conf or log file. --check ends\n"
    "with 1 when it found an error, --export and --import with 1 when they\n"
    "failed (--import then writes nothing), --new with 1 when DIR already\n"
    "holds a directory, --probe and --prune-silent with 1 when the status file\n"
    "could not be kept or a board could not be deleted.\n";

constexpr std::string_view kTryHelp = "Try 'dialboard --help'.\n";

// Values for the options that have no short form.
enum {
    kCharset = 256,
    kColours,
    kVerbose,
    kReadOnly,
    kIdle,
    kTelnet,
    kDropfile,
    kSysop,
    kLog,
    kErrors,
    kMinuteSeconds,
    kCheck,
    kExport,
    kImport,
    kFormat,
    kDiff,
    kNew,
    kKeepGoing,
    kShorten,
    kPrune,
    kDryRun,
    kProbe,
    kJobs,
    kPruneSilent,
    kProbeScale,
};

constexpr option kLongOptions[] = {
    {"directory", required_argument, nullptr, 'C'},
    {"charset", required_argument, nullptr, kCharset},
    {"colours", required_argument, nullptr, kColours},
    {"colors", required_argument, nullptr, kColours},
    {"verbose", no_argument, nullptr, kVerbose},
    {"read-only", no_argument, nullptr, kReadOnly},
    {"idle", required_argument, nullptr, kIdle},
    {"telnet", no_argument, nullptr, kTelnet},
    {"dropfile", required_argument, nullptr, kDropfile},
    {"sysop", no_argument, nullptr, kSysop},
    {"log", required_argument, nullptr, kLog},
    {"errors", required_argument, nullptr, kErrors},
    // For tests only, and so not in the help: a minute of the caller's
    // time lasts this many seconds.
    {"minute-seconds", required_argument, nullptr, kMinuteSeconds},
    {"check", no_argument, nullptr, kCheck},
    {"export", required_argument, nullptr, kExport},
    {"import", required_argument, nullptr, kImport},
    {"format", required_argument, nullptr, kFormat},
    {"diff", required_argument, nullptr, kDiff},
    {"new", required_argument, nullptr, kNew},
    {"keep-going", no_argument, nullptr, kKeepGoing},
    {"shorten", no_argument, nullptr, kShorten},
    {"prune", no_argument, nullptr, kPrune},
    {"dry-run", no_argument, nullptr, kDryRun},
    {"probe", optional_argument, nullptr, kProbe},
    {"jobs", required_argument, nullptr, kJobs},
    {"prune-silent", required_argument, nullptr, kPruneSilent},
    // For tests only, and so not in the help: the probe's limits of time
    // multiplied by this.
    {"probe-scale", required_argument, nullptr, kProbeScale},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// Leading '-': operands come back in order as value 1, so that the element
// being read is always argv[optind] at the call; ':' reports a missing
// value apart from an unknown option.
constexpr const char* kShortOptions = "-:C:hV";

struct CharsetName {
    const char* name;
    CharsetChoice choice;
};

// Two spellings lead to kUtf8. Case is ignored in the lookup, so "UTF-8" matches as well.
constexpr CharsetName kCharsets[] = {
    {"auto", CharsetChoice::kAuto},
    {"utf8", CharsetChoice::kUtf8},
    {"utf-8", CharsetChoice::kUtf8},
    {"cp437", CharsetChoice::kCp437},
};

// Leaves choice untouched when no name matches.
bool charset_from_name(const char* name, CharsetChoice& choice) {
    for (const CharsetName& c : kCharsets) {
        if (strcasecmp(name, c.name) == 0) {
            choice = c.choice;
            return true;
        }
    }
    return false;
}

struct ColoursName {
    const char* name;
    ColoursChoice choice;
};

constexpr ColoursName kColoursNames[] = {
    {"auto", ColoursChoice::kAuto},
    {"pc", ColoursChoice::kPc},
    {"ansi", ColoursChoice::kAnsi},
};

bool colours_from_name(const char* name, ColoursChoice& choice) {
    for (const ColoursName& c : kColoursNames) {
        if (strcasecmp(name, c.name) == 0) {
            choice = c.choice;
            return true;
        }
    }
    return false;
}

// 86400 seconds. It bounds both the digits as they are read and the result once the unit is
// applied.
constexpr int kIdleMaxSeconds = 24 * 60 * 60;

// "90", "90s", "5m", "1h" as seconds; false for anything else, or past a day.
bool idle_from_text(const char* text, int& seconds) {
    long value = 0;
    const char* p = text;
    // Insists on a leading digit, which refuses an empty value, a sign and a leading space.
    if (*p < '0' || *p > '9') return false;
    for (; *p >= '0' && *p <= '9'; p++) {
        value = value * 10 + (*p - '0');
        // Checking after each digit keeps value from overflowing however long the number is: it is
        // at most 86400 before the next digit, so it never passes 864009 here. The multiplication
        // by 3600 below then stays within 311040000, which fits even a 32-bit long.
        if (value > kIdleMaxSeconds) return false;
    }
    // All that follows the digits must be exactly one unit or nothing, so "1h30" is refused
    // because its unit reads "h30".
    const std::string_view unit = p;
    if (unit == "m")
        value *= 60;
    else if (unit == "h")
        value *= 60 * 60;
    else if (!unit.empty() && unit != "s")
        return false;
    // The second check catches numbers that were small enough before their unit: "25h" passes the
    // loop as 25 and becomes 90000, which is over the cap, while "24h" gives exactly 86400 and is
    // accepted.
    if (value > kIdleMaxSeconds) return false;
    seconds = static_cast<int>(value);
    return true;
}

// The line comes without program name or newline; both are added here, followed by the pointer to
// --help. Status 2 is the one the help text gives for bad usage.
ParsedOptions usage_error(const std::string& line) {
    ParsedOptions p;
    p.run = false;
    p.status = 2;
    p.err = "dialboard: " + line + "\n" + std::string(kTryHelp);
    return p;
}

// For text the user asked for, so it goes to out rather than err, and status keeps the value
// ParsedOptions starts with.
ParsedOptions finish_with(std::string_view text) {
    ParsedOptions p;
    p.run = false;
    p.out = text;
    return p;
}

// The option as the user wrote it: a long one up to its '=', a short one
// from getopt's optopt.
std::string option_named(const char* element, int code) {
    // For a long option the code is not used, since it may be one of the values from 256 up, which
    // are not characters. "--idle=5x" is named as "--idle".
    if (std::strncmp(element, "--", 2) == 0)
        return std::string(element, std::strcspn(element, "="));
    return std::string("-") + static_cast<char>(code);
}

// A BBS names its node's files from the folder it starts us in, and so do
// the messages: made absolute, they read the same whatever -C says.
std::string from_start_folder(const char* path) {
    std::error_code ec;
    // The file need not exist. Normalising works on the text alone: started in /bbs/node1,
    // "../door32.sys" becomes /bbs/door32.sys. If the current folder cannot be determined, the
    // path is kept as written.
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    return ec ? std::string(path) : full.lexically_normal().string();
}

// Each directory is taken from the one before, as `git -C a -C b` does.
void add_directory(std::string& directory, const char* step) {
    // An absolute step replaces what was gathered so far: "a" then "b" gives "a/b", but "a" then
    // "/b" gives "/b".
    directory = (std::filesystem::path(directory) / step).string();
}

// The longest --prune-silent: a century.
constexpr long kPruneDaysMax = 36500;

// A whole number from `low` to `high`; false for anything else.
bool number_in(const char* text, long low, long high, long& value) {
    if (*text == '\0' || std::strlen(text) > 9) return false;
    long v = 0;
    for (const char* p = text; *p; p++) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
    }
    if (v < low || v > high) return false;
    value = v;
    return true;
}

// Only one tool runs at a time.
bool set_tool(Options& options, Tool tool) {
    // Repeating the same tool is allowed, and a later value then replaces the earlier one, as with
    // two --import options.
    if (options.tool != Tool::kNone && options.tool != tool) return false;
    options.tool = tool;
    return true;
}

// The checks that need every option seen first.
ParsedOptions finish_parse(ParsedOptions p, bool have_format, bool have_jobs) {
    if (have_format && p.options.tool != Tool::kImport)
        return usage_error("option '--format' is for '--import'");
    const bool pruning = p.options.tool == Tool::kProbe && p.options.probe.prune_days >= 0;
    if (pruning) {
        p.options.probe.dry_run = p.options.import_dry_run;
        p.options.import_dry_run = false;
    }
    if (p.options.read_only && pruning && !p.options.probe.dry_run)
        return usage_error("'--prune-silent' changes the directory, which '--read-only' forbids");
    if (have_jobs && !p.options.probe.probe) return usage_error("option '--jobs' is for '--probe'");
    const std::pair<bool, const char*> import_only[] = {
        {p.options.import_keep_going, "keep-going"}, {p.options.import_shorten, "shorten"},
        {p.options.import_prune, "prune"},           {p.options.import_dry_run, "dry-run"},
        {!p.options.import_diff.empty(), "diff"},
    };
    for (const auto& [given, name] : import_only)
        if (given && p.options.tool != Tool::kImport)
            return usage_error(
                std::string("option '--") + name + "' is for '--import'" +
                (std::string_view(name) == "dry-run" && p.options.tool == Tool::kProbe
                     ? " or '--prune-silent'"
                     : ""));
    if (p.options.verbose && p.options.tool != Tool::kCheck)
        return usage_error("option '--verbose' is for '--check'");
    if (!p.options.import_diff.empty() && have_format &&
        p.options.import_format != ImportFormat::kNodelist)
        return usage_error("option '--diff' applies to a nodelist (--format=nodelist)");
    if (p.options.read_only && p.options.tool == Tool::kImport && !p.options.import_dry_run)
        return usage_error("'--import' changes the directory, which '--read-only' forbids");
    if (p.options.read_only && p.options.tool == Tool::kNew)
        return usage_error("'--new' makes a directory, which '--read-only' forbids");
    return p;
}

}  // namespace

ParsedOptions options_parse(int argc, char* argv[]) {
    ParsedOptions p;
    bool have_operand = false;
    bool have_format = false;
    bool have_jobs = false;
    const ParsedOptions one_tool =
        usage_error("give only one of --check, --export, --import and --new");
    const ParsedOptions probe_alone =
        usage_error("'--probe' and '--prune-silent' go with no other tool");
    optind = 0;  // GNU: start afresh, whatever an earlier parse left
    opterr = 0;  // the messages are ours
    for (;;) {
        const int at = optind == 0 ? 1 : optind;
        const char* element = at < argc ? argv[at] : "";
        const int code = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
        if (code == -1) break;
        switch (code) {
            case 'h': return finish_with(kHelp);
            case 'V': return finish_with("dialboard " DIALBOARD_VERSION "\n");
            case 'C': add_directory(p.options.directory, optarg); break;
            case kReadOnly: p.options.read_only = true; break;
            case kIdle:
                if (!idle_from_text(optarg, p.options.idle_seconds))
                    return usage_error("invalid idle time '" + std::string(optarg) +
                                       "' (use seconds, or 90s, 5m, 1h; at most 24h; 0 never)");
                break;
            case kTelnet: p.options.telnet = true; break;
            case kDropfile:
                if (*optarg == '\0') return usage_error("option '--dropfile' needs a value");
                p.options.dropfile = from_start_folder(optarg);
                break;
            case kSysop: p.options.sysop = true; break;
            case kLog:
                if (*optarg == '\0') return usage_error("option '--log' needs a value");
                p.options.log = from_start_folder(optarg);
                break;
            case kErrors:
                if (*optarg == '\0') return usage_error("option '--errors' needs a value");
                p.options.errors = from_start_folder(optarg);
                break;
            case kMinuteSeconds: {
                char* end = nullptr;
                const double v = std::strtod(optarg, &end);
                if (*optarg == '\0' || *end != '\0' || !(v > 0 && v <= 60))
                    return usage_error("bad length of a minute '" + std::string(optarg) + "'");
                p.options.minute = v;
                break;
            }
            case kCheck:
                if (!set_tool(p.options, Tool::kCheck))
                    return p.options.tool == Tool::kProbe ? probe_alone : one_tool;
                break;
            case kExport:
                if (!set_tool(p.options, Tool::kExport))
                    return p.options.tool == Tool::kProbe ? probe_alone : one_tool;
                if (!tool_export_from_name(optarg, p.options.export_format))
                    return usage_error("unknown export format '" + std::string(optarg) + "' (use " +
                                       tool_export_names() + ")");
                break;
            case kImport:
                if (!set_tool(p.options, Tool::kImport))
                    return p.options.tool == Tool::kProbe ? probe_alone : one_tool;
                p.options.import_file = optarg;
                break;
            case kNew:
                if (!set_tool(p.options, Tool::kNew))
                    return p.options.tool == Tool::kProbe ? probe_alone : one_tool;
                if (*optarg == '\0') return usage_error("option '--new' needs a value");
                p.options.new_directory = optarg;
                break;
            case kProbe:
                if (!set_tool(p.options, Tool::kProbe)) return probe_alone;
                p.options.probe.probe = true;
                p.options.probe.board = optarg ? optarg : "";
                if (optarg && trimmed(optarg).empty())
                    return usage_error("option '--probe' needs a board's number or name after '='");
                break;
            case kPruneSilent: {
                if (!set_tool(p.options, Tool::kProbe)) return probe_alone;
                long days = 0;
                if (!number_in(optarg, 1, kPruneDaysMax, days))
                    return usage_error("invalid number of days '" + std::string(optarg) +
                                       "' (use 1 to " + std::to_string(kPruneDaysMax) + ")");
                p.options.probe.prune_days = static_cast<int>(days);
                break;
            }
            case kJobs: {
                long jobs = 0;
                if (!number_in(optarg, 1, kNetLimits.jobs_max, jobs))
                    return usage_error("invalid number of jobs '" + std::string(optarg) +
                                       "' (use 1 to " + std::to_string(kNetLimits.jobs_max) + ")");
                p.options.probe.jobs = static_cast<int>(jobs);
                have_jobs = true;
                break;
            }
            case kProbeScale: {
                char* end = nullptr;
                const double v = std::strtod(optarg, &end);
                if (*optarg == '\0' || *end != '\0' || !(v > 0 && v <= 1))
                    return usage_error("bad scale of the probe's limits '" + std::string(optarg) +
                                       "'");
                p.options.probe.scale = v;
                break;
            }
            case kKeepGoing: p.options.import_keep_going = true; break;
            case kShorten: p.options.import_shorten = true; break;
            case kPrune: p.options.import_prune = true; break;
            case kDryRun: p.options.import_dry_run = true; break;
            case kFormat:
                have_format = true;
                if (!import_format_from_name(optarg, p.options.import_format))
                    return usage_error("unknown import format '" + std::string(optarg) +
                                       "' (use json, csv, syncterm or nodelist)");
                break;
            case kDiff:
                if (*optarg == '\0') return usage_error("option '--diff' needs a value");
                p.options.import_diff = optarg;
                break;
            case kCharset:
                if (!charset_from_name(optarg, p.options.charset))
                    return usage_error("unknown charset '" + std::string(optarg) +
                                       "' (use utf8, cp437 or auto)");
                break;
            case kColours:
                if (!colours_from_name(optarg, p.options.colours))
                    return usage_error("unknown colours '" + std::string(optarg) +
                                       "' (use pc, ansi or auto)");
                break;
            case kVerbose: p.options.verbose = true; break;
            case 1:
                if (have_operand) return usage_error("extra operand '" + std::string(optarg) + "'");
                have_operand = true;
                add_directory(p.options.directory, optarg);
                break;
            case ':':
                return usage_error("option '" + option_named(element, optopt) + "' needs a value");
            default:
                // A long option given a value it does not take comes back
                // with its own code in optopt; an unknown one with 0.
                if (std::strncmp(element, "--", 2) == 0 && optopt != 0)
                    return usage_error("option '" + option_named(element, optopt) +
                                       "' takes no value");
                return usage_error("unknown option '" + option_named(element, optopt) + "'");
        }
    }
    // What follows "--" is operands too.
    for (int i = optind; i < argc; i++) {
        if (have_operand) return usage_error("extra operand '" + std::string(argv[i]) + "'");
        have_operand = true;
        add_directory(p.options.directory, argv[i]);
    }
    return finish_parse(std::move(p), have_format, have_jobs);
}

std::string options_enter_directory(const Options& options) {
    if (options.directory.empty()) return "";
    const std::string why = store_use_folder(options.directory);
    return why.empty() ? "" : "dialboard: cannot run in '" + options.directory + "': " + why + "\n";
}
