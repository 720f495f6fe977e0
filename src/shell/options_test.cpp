/*
 * Checks the command line parser by running it on tables of argument lists and comparing the
 * options, status and texts it returns, then checks two consequences of those options: entering
 * the chosen directory and holding the editor back. The parsing tests go through one helper that
 * builds an argv, and expected faults go through another that builds the whole message. The later
 * tests work on real scratch folders. There the store's folder and read-only setting are shared
 * between tests, so each test sets or resets them before use. The read-only tests feed queued keys
 * to the main loop and then look at the screen and the files.
 */
#include "shell/options.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <set>
#include <vector>

#include "fixtures.h"
#include "shell/main_loop.h"
#include "ui/text_file.h"

namespace {

// Parses `args` as if typed after the program's name.
ParsedOptions parse(std::vector<std::string> args) {
    // The vector is the helper's own copy, so the insertion leaves the caller's row untouched. It
    // must come before the pointers are taken, because inserting can move the strings.
    args.insert(args.begin(), "dialboard");
    std::vector<char*> argv;
    // The loop goes by reference so that each pointer leads to the string held in args, which is
    // writable and lives until the parser has returned. A copy would leave the pointer dangling
    // after each turn.
    for (std::string& a : args) argv.push_back(a.data());
    // C promises a null pointer at argv[argc]. It is not part of the count, which is taken from
    // args: for {"-C", "dir"} argc is 3 and argv holds four entries.
    argv.push_back(nullptr);
    return options_parse(static_cast<int>(args.size()), argv.data());
}

// Builds the whole of the expected error text, so that comparing with it also checks the program's
// name in front, the hint line and the last newline. usage("unknown option '-x'") gives
// "dialboard: unknown option '-x'", a newline, "Try 'dialboard --help'." and a newline.
std::string usage(const std::string& line) {
    return "dialboard: " + line + "\nTry 'dialboard --help'.\n";
}

// These short names stand for the charset only. The colours and the import format have a kAuto of
// their own, which the tables below write out in full.
constexpr CharsetChoice kAuto = CharsetChoice::kAuto;
constexpr CharsetChoice kUtf8 = CharsetChoice::kUtf8;
constexpr CharsetChoice kCp437 = CharsetChoice::kCp437;

// Directories build up from left to right: "a" then "b" gives "a/b", while "/srv" after "a"
// replaces it. The names need not exist, as parsing only joins text. The "--read" row relies on
// getopt_long taking a prefix that fits one option alone, so a second option beginning with
// "--read" would make that row fail.
TEST(Options, RunsWithWhatTheCommandLineAsks) {
    struct Row {
        const char* note;
        std::vector<std::string> args;
        std::string directory;
        CharsetChoice charset;
        bool read_only;
    } rows[] = {
        {"no arguments: as before", {}, "", kAuto, false},
        {"-C", {"-C", "dir"}, "dir", kAuto, false},
        {"-C joined", {"-Cdir"}, "dir", kAuto, false},
        {"--directory=", {"--directory=dir"}, "dir", kAuto, false},
        {"a directory operand", {"dir"}, "dir", kAuto, false},
        {"each -C from the one before, as git does", {"-C", "a", "-C", "b"}, "a/b", kAuto, false},
        {"an absolute directory starts afresh", {"-C", "a", "-C", "/srv"}, "/srv", kAuto, false},
        {"the operand goes on from -C", {"-C", "a", "b"}, "a/b", kAuto, false},
        {"-C with an empty name stays here", {"-C", ""}, "", kAuto, false},
        {"--charset=utf8", {"--charset=utf8"}, "", kUtf8, false},
        {"--charset=UTF-8", {"--charset=UTF-8"}, "", kUtf8, false},
        {"--charset cp437, value apart", {"--charset", "cp437"}, "", kCp437, false},
        {"--charset=auto after another", {"--charset=cp437", "--charset=auto"}, "", kAuto, false},
        {"--read-only", {"--read-only"}, "", kAuto, true},
        {"an unambiguous abbreviation", {"--read"}, "", kAuto, true},
        {"options after the operand",
         {"dir", "--read-only", "--charset=cp437"},
         "dir",
         kCp437,
         true},
        {"after --, a name like an option is a directory", {"--", "-x"}, "-x", kAuto, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        const ParsedOptions p = parse(r.args);
        // ASSERT leaves the whole test at the first row that is refused, since its options would
        // mean nothing. The EXPECT lines let the other fields and rows still be checked.
        ASSERT_TRUE(p.run) << p.err;
        EXPECT_EQ(p.options.directory, r.directory);
        EXPECT_EQ(p.options.charset, r.charset);
        EXPECT_EQ(p.options.read_only, r.read_only);
        // A command line that is to run must have nothing to print, on either stream. Joining the
        // two texts checks both at once.
        EXPECT_EQ(p.out + p.err, "");
    }
}

// --colours, spelt either way, and --check's --verbose.
TEST(Options, ColoursAndVerbose) {
    // The rows show that case does not matter in the value ("ANSI"), that the last of several
    // --colours wins, and that --verbose is accepted together with --check.
    const struct {
        std::vector<std::string> args;
        ColoursChoice colours;
        bool verbose;
    } rows[] = {
        {{}, ColoursChoice::kAuto, false},
        {{"--colours=pc"}, ColoursChoice::kPc, false},
        {{"--colors=ANSI"}, ColoursChoice::kAnsi, false},
        {{"--colours=pc", "--colours=auto"}, ColoursChoice::kAuto, false},
        {{"--check", "--verbose"}, ColoursChoice::kAuto, true},
    };
    for (const auto& r : rows) {
        const ParsedOptions p = parse(r.args);
        ASSERT_TRUE(p.run) << p.err;
        EXPECT_EQ(p.options.colours, r.colours);
        EXPECT_EQ(p.options.verbose, r.verbose);
    }
    EXPECT_EQ(parse({"--colours=vga"}).err, usage("unknown colours 'vga' (use pc, ansi or auto)"));
    // --verbose is refused both with no tool at all and with a tool other than --check, so the
    // check has to wait until every argument has been read.
    EXPECT_EQ(parse({"--verbose"}).err, usage("option '--verbose' is for '--check'"));
    EXPECT_EQ(parse({"--export=csv", "--verbose"}).status, 2);
}

// A field that the chosen tool does not use must keep its default, which is why the --check and
// --import rows still expect kJson. Naming the same tool twice is accepted; two different tools
// are refused, as a later table shows.
TEST(Options, ToolsAndTheirValues) {
    struct Row {
        const char* note;
        std::vector<std::string> args;
        Tool tool;
        ToolExport export_format;
        std::string import_file;
        ImportFormat import_format;
    } rows[] = {
        {"--check",
         {"--check", "-C", "d"},
         Tool::kCheck,
         ToolExport::kJson,
         "",
         ImportFormat::kAuto},
        {"--export=csv",
         {"--export=CSV"},
         Tool::kExport,
         ToolExport::kCsv,
         "",
         ImportFormat::kAuto},
        {"--import with a format",
         {"--import", "list.txt", "--format=syncterm"},
         Tool::kImport,
         ToolExport::kJson,
         "list.txt",
         ImportFormat::kSyncterm},
        {"the same tool twice",
         {"--check", "--check"},
         Tool::kCheck,
         ToolExport::kJson,
         "",
         ImportFormat::kAuto},
        {"a nodelist and its difference file",
         {"--import=NODELIST.038", "--diff=NODEDIFF.045", "--format=nodelist"},
         Tool::kImport,
         ToolExport::kJson,
         "NODELIST.038",
         ImportFormat::kNodelist},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        const ParsedOptions p = parse(r.args);
        ASSERT_TRUE(p.run) << p.err;
        // The expected difference file is worked out from the format instead of having a column: a
        // kNodelist row expects "NODEDIFF.045", the others "". A new nodelist row without --diff
        // would need a column of its own.
        EXPECT_EQ(p.options.import_diff,
                  r.import_format == ImportFormat::kNodelist ? "NODEDIFF.045" : "");
        EXPECT_EQ(p.options.tool, r.tool);
        EXPECT_EQ(p.options.export_format, r.export_format);
        EXPECT_EQ(p.options.import_file, r.import_file);
        EXPECT_EQ(p.options.import_format, r.import_format);
    }
}

// --probe, with or without a board, --jobs and --prune-silent, and
// --dry-run going to the prune; each value's range, and the tools they
// keep apart from.
TEST(Options, ProbeAndPrune) {
    // A row that leaves out --jobs expects 32, and one without --prune-silent expects -1, which
    // lies outside the accepted days and so cannot be mistaken for a request. Probing and pruning
    // share one tool, so the probe flag and the days tell which of the two was asked for, or both.
    struct Row {
        const char* note;
        std::vector<std::string> args;
        bool probe;
        std::string board;
        int jobs;
        int prune_days;
        bool dry_run;
    } rows[] = {
        {"every board", {"--probe"}, true, "", 32, -1, false},
        {"one by number", {"--probe=12", "--jobs=4"}, true, "12", 4, -1, false},
        {"one by name", {"--probe=Harbour Light"}, true, "Harbour Light", 32, -1, false},
        {"the most jobs", {"--probe", "--jobs=256"}, true, "", 256, -1, false},
        {"a prune alone", {"--prune-silent=30"}, false, "", 32, 30, false},
        {"a dry prune", {"--prune-silent=30", "--dry-run"}, false, "", 32, 30, true},
        {"a probe, then a prune", {"--probe", "--prune-silent=7"}, true, "", 32, 7, false},
        {"a dry prune may be read-only",
         {"--read-only", "--prune-silent=1", "--dry-run"},
         false,
         "",
         32,
         1,
         true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        const ParsedOptions p = parse(r.args);
        ASSERT_TRUE(p.run) << p.err;
        EXPECT_EQ(p.options.tool, Tool::kProbe);
        EXPECT_EQ(p.options.probe.probe, r.probe);
        EXPECT_EQ(p.options.probe.board, r.board);
        EXPECT_EQ(p.options.probe.jobs, r.jobs);
        EXPECT_EQ(p.options.probe.prune_days, r.prune_days);
        EXPECT_EQ(p.options.probe.dry_run, r.dry_run);
        // One --dry-run switch serves two tools. Given with a prune it must set the probe
        // request's flag and leave the import's alone.
        EXPECT_FALSE(p.options.import_dry_run);
    }
    // The limits are tested from both sides: 256 jobs pass above, while 0 and 257 fail here. "4x"
    // shows that the whole value must be a number, and "--probe= " that a blank name does not
    // count as probing every board, which is what a bare --probe means.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } faults[] = {
        {{"--probe", "--jobs=0"}, usage("invalid number of jobs '0' (use 1 to 256)")},
        {{"--probe", "--jobs=257"}, usage("invalid number of jobs '257' (use 1 to 256)")},
        {{"--probe", "--jobs=4x"}, usage("invalid number of jobs '4x' (use 1 to 256)")},
        {{"--jobs=4"}, usage("option '--jobs' is for '--probe'")},
        {{"--prune-silent=4", "--jobs=4"}, usage("option '--jobs' is for '--probe'")},
        {{"--prune-silent=0"}, usage("invalid number of days '0' (use 1 to 36500)")},
        {{"--prune-silent=36501"}, usage("invalid number of days '36501' (use 1 to 36500)")},
        {{"--prune-silent="}, usage("invalid number of days '' (use 1 to 36500)")},
        {{"--probe= "}, usage("option '--probe' needs a board's number or name after '='")},
        {{"--probe", "--dry-run"},
         usage("option '--dry-run' is for '--import' or '--prune-silent'")},
        {{"--probe", "--check"}, usage("'--probe' and '--prune-silent' go with no other tool")},
        {{"--export=csv", "--prune-silent=3"},
         usage("'--probe' and '--prune-silent' go with no other tool")},
        {{"--read-only", "--prune-silent=3"},
         usage("'--prune-silent' changes the directory, which '--read-only' forbids")},
    };
    for (const auto& f : faults) {
        const ParsedOptions p = parse(f.args);
        // There is no note to trace here, so a failure shows the first argument. Several rows
        // begin with --probe; the message compared below tells them apart.
        EXPECT_FALSE(p.run) << f.args[0];
        EXPECT_EQ(p.status, 2);
        EXPECT_EQ(p.err, f.err);
    }
}

// kHelp is compared with the first line of the help. kVersion is only compared with a row's own
// out, to choose the pattern check below, so the test need not change with each release.
const std::string kHelp = "Usage: dialboard [OPTION]... [DIRECTORY]";
const std::string kVersion = "dialboard <version>";

// Arguments are taken in order and the first that settles the matter wins: "--help --bogus" ends
// with status 0, but "-x --help" with status 2. Conflicts between options, such as --new with
// --read-only, are refused whichever comes first, as the rows put --read-only on either side.
TEST(Options, EndsAtOnceWithTextAndStatus) {
    struct Row {
        const char* note;
        std::vector<std::string> args;
        int status;
        std::string out;  ///< its first line; kHelp, kVersion or ""
        std::string err;
    } rows[] = {
        {"-h", {"-h"}, 0, kHelp, ""},
        {"--help, whatever follows", {"--help", "--bogus"}, 0, kHelp, ""},
        {"-V", {"-V"}, 0, kVersion, ""},
        {"--version after other options", {"--read-only", "--version"}, 0, kVersion, ""},
        {"unknown long option", {"--bogus"}, 2, "", usage("unknown option '--bogus'")},
        {"unknown long option, a value", {"--bogus=1"}, 2, "", usage("unknown option '--bogus'")},
        {"unknown short option", {"-x"}, 2, "", usage("unknown option '-x'")},
        {"unknown short option in a cluster", {"-xh"}, 2, "", usage("unknown option '-x'")},
        {"an error before --help wins", {"-x", "--help"}, 2, "", usage("unknown option '-x'")},
        {"-C without its directory", {"-C"}, 2, "", usage("option '-C' needs a value")},
        {"--directory without one",
         {"--directory"},
         2,
         "",
         usage("option '--directory' needs a value")},
        {"--charset without a value",
         {"--charset"},
         2,
         "",
         usage("option '--charset' needs a value")},
        {"an unknown charset",
         {"--charset=latin1"},
         2,
         "",
         usage("unknown charset 'latin1' (use utf8, cp437 or auto)")},
        {"--read-only given a value",
         {"--read-only=yes"},
         2,
         "",
         usage("option '--read-only' takes no value")},
        {"--dropfile empty", {"--dropfile="}, 2, "", usage("option '--dropfile' needs a value")},
        {"--log empty", {"--log="}, 2, "", usage("option '--log' needs a value")},
        {"--errors empty", {"--errors="}, 2, "", usage("option '--errors' needs a value")},
        {"--telnet given a value",
         {"--telnet=yes"},
         2,
         "",
         usage("option '--telnet' takes no value")},
        {"a minute of no length",
         {"--minute-seconds=0"},
         2,
         "",
         usage("bad length of a minute '0'")},
        {"two directories", {"a", "b"}, 2, "", usage("extra operand 'b'")},
        {"two directories, one after --", {"a", "--", "b"}, 2, "", usage("extra operand 'b'")},
        {"an unknown export format",
         {"--export=xml"},
         2,
         "",
         usage("unknown export format 'xml' (use json, csv, syncterm or html)")},
        {"an unknown import format",
         {"--import=x", "--format=xls"},
         2,
         "",
         usage("unknown import format 'xls' (use json, csv, syncterm or nodelist)")},
        {"two tools",
         {"--check", "--export=csv"},
         2,
         "",
         usage("give only one of --check, --export, --import and --new")},
        {"--new and another tool",
         {"--new=bbs", "--check"},
         2,
         "",
         usage("give only one of --check, --export, --import and --new")},
        {"--new with --read-only",
         {"--new=bbs", "--read-only"},
         2,
         "",
         usage("'--new' makes a directory, which '--read-only' forbids")},
        {"--new with an empty folder", {"--new="}, 2, "", usage("option '--new' needs a value")},
        {"--format without --import",
         {"--export=csv", "--format=csv"},
         2,
         "",
         usage("option '--format' is for '--import'")},
        {"--import with --read-only",
         {"--read-only", "--import=x.csv"},
         2,
         "",
         usage("'--import' changes the directory, which '--read-only' forbids")},
        {"--prune without --import",
         {"--check", "--prune"},
         2,
         "",
         usage("option '--prune' is for '--import'")},
        {"--dry-run without --import",
         {"--dry-run"},
         2,
         "",
         usage("option '--dry-run' is for '--import'")},
        {"--import without its file",
         {"--import"},
         2,
         "",
         usage("option '--import' needs a value")},
        {"--diff without --import",
         {"--diff=NODEDIFF.045"},
         2,
         "",
         usage("option '--diff' is for '--import'")},
        {"--diff to a list of another format",
         {"--import=x.csv", "--format=csv", "--diff=NODEDIFF.045"},
         2,
         "",
         usage("option '--diff' applies to a nodelist (--format=nodelist)")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        const ParsedOptions p = parse(r.args);
        EXPECT_FALSE(p.run);
        EXPECT_EQ(p.status, r.status);
        EXPECT_EQ(p.err, r.err);
        if (r.out == kVersion) {
            // regex_match has to cover the whole text, including the newline. At least two numbers
            // are needed: "dialboard 1.2" and a newline passes, "dialboard 1" and a newline does
            // not.
            const std::regex version("dialboard [0-9]+\\.[0-9]+(\\.[0-9]+)*\n");
            EXPECT_TRUE(std::regex_match(p.out, version)) << p.out;
        } else if (r.status == 0) {
            EXPECT_EQ(p.out.substr(0, p.out.find('\n')), r.out);
            EXPECT_EQ(p.out.back(), '\n');
        } else {
            // Bad usage must leave standard output empty, so that a script reading it never takes
            // a fault for a result.
            EXPECT_EQ(p.out, "");
        }
    }
}

TEST(Options, ToolExport) {
    EXPECT_EQ(parse({}).options.tool, Tool::kNone);
    // --new's folder is taken from the directory run in, as every file is.
    const ParsedOptions made = parse({"-C", "srv", "--new=bbs"});
    ASSERT_TRUE(made.run) << made.err;
    EXPECT_EQ(made.options.tool, Tool::kNew);
    // The new folder's name is kept apart from the directory: "bbs" and "srv", not "srv/bbs".
    // Joining them here would apply "srv" twice once the directory is entered.
    EXPECT_EQ(made.options.new_directory, "bbs");
    EXPECT_EQ(made.options.directory, "srv");
    const ParsedOptions html = parse({"--export=html", "-C", "dir"});
    ASSERT_TRUE(html.run) << html.err;
    EXPECT_EQ(html.options.tool, Tool::kExport);
    EXPECT_EQ(html.options.export_format, ToolExport::kHtml);
    EXPECT_EQ(html.options.directory, "dir");
    // Case is ignored in a format's name, as "CSV" shows in an earlier table, but blanks are not
    // trimmed: "HTML " is refused, and the message quotes it with its blank.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } refused[] = {
        {{"--export=pdf"}, usage("unknown export format 'pdf' (use json, csv, syncterm or html)")},
        {{"--export=HTML "},
         usage("unknown export format 'HTML ' (use json, csv, syncterm or html)")},
        {{"--export"}, usage("option '--export' needs a value")},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.args[0]);
        const ParsedOptions p = parse(r.args);
        EXPECT_FALSE(p.run);
        EXPECT_EQ(p.status, 2);
        EXPECT_EQ(p.err, r.err);
    }
}

TEST(Options, IdleTime) {
    // The limit applies after the unit: 24h is 24 * 3600 = 86400 and passes, 25h is 90000 and does
    // not. The unit is a single letter directly after whole digits, so "5 m", "1.5m" and "5ms"
    // fail. The last value is too large for 64 bits and must be refused, not wrapped round to a
    // small time.
    const struct {
        const char* value;
        int seconds;  ///< -1: refused
    } rows[] = {
        {"90", 90},
        {"90s", 90},
        {"5m", 300},
        {"1h", 3600},
        {"0", 0},
        {"86400", 86400},
        {"24h", 86400},
        {"86401", -1},
        {"25h", -1},
        {"", -1},
        {"m", -1},
        {"5x", -1},
        {"-5", -1},
        {"5 m", -1},
        {"1.5m", -1},
        {"5ms", -1},
        {"99999999999999999999", -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.value);
        const ParsedOptions p = parse({std::string("--idle=") + r.value});
        if (r.seconds >= 0) {
            ASSERT_TRUE(p.run) << p.err;
            EXPECT_EQ(p.options.idle_seconds, r.seconds);
        } else {
            EXPECT_FALSE(p.run);
            EXPECT_EQ(p.status, 2);
            EXPECT_EQ(p.err, usage(std::string("invalid idle time '") + r.value +
                                   "' (use seconds, or 90s, 5m, 1h; at most 24h; 0 never)"));
        }
    }
    // Leaving --idle out is not the same as asking for 0: the default hands the choice to the
    // console, while 0 means never.
    EXPECT_EQ(parse({}).options.idle_seconds, kIdleAuto);
}

TEST(Options, TheDoorsOptions) {
    const ParsedOptions p = parse({"--telnet", "--dropfile=/bbs/node3/door32.sys", "--sysop",
                                   "--log", "/var/log/dialboard.log", "--minute-seconds=0.5"});
    ASSERT_TRUE(p.run) << p.err;
    EXPECT_TRUE(p.options.telnet);
    EXPECT_EQ(p.options.dropfile, "/bbs/node3/door32.sys");
    EXPECT_TRUE(p.options.sysop);
    EXPECT_EQ(p.options.log, "/var/log/dialboard.log");
    // 0.5 and 60 have exact binary values, so comparing doubles for equality is sound here. A
    // value such as 0.1 would depend on how it was rounded.
    EXPECT_EQ(p.options.minute, 0.5);
    const ParsedOptions plain = parse({});
    EXPECT_FALSE(plain.options.telnet);
    EXPECT_EQ(plain.options.minute, 60);
    // The tests' shorter minute is no option for a SysOp.
    EXPECT_EQ(parse({"--help"}).out.find("minute-seconds"), std::string::npos);
}

TEST(Options, DropFileAndLogAreTakenFromWhereTheProgramStarted) {
    // A BBS starts the door in the node folder and names its files bare;
    // -C, in whatever order, must not move them.
    const std::filesystem::path here = std::filesystem::current_path();
    // Each list names the same three files in another order or spelling, and all must give the
    // same absolute paths. "x/../node/door.log" becomes node/door.log under the starting folder
    // although no x need exist, so the dots are resolved as text and not by asking the file
    // system.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"-C", "/srv/bbs", "--dropfile=DORINFO3.DEF", "--log", "node/door.log",
              "--errors=err.log"},
             {"--dropfile=DORINFO3.DEF", "--log", "node/door.log", "--errors", "./err.log",
              "/srv/bbs"},
             {"--errors=node/../err.log", "--dropfile=./DORINFO3.DEF", "--log",
              "x/../node/door.log"}}) {
        const ParsedOptions p = parse(args);
        ASSERT_TRUE(p.run) << p.err;
        EXPECT_EQ(p.options.dropfile, (here / "DORINFO3.DEF").string());
        EXPECT_EQ(p.options.log, (here / "node" / "door.log").string());
        EXPECT_EQ(p.options.errors, (here / "err.log").string());
    }
}

TEST(Options, HelpFitsTheScreenAndDocumentsAuto) {
    const std::string help = parse({"--help"}).out;
    size_t start = 0;
    // Measures each line without its newline, then goes on just after it. A line starting at 0
    // with its newline at 79 has 79 characters and just passes, leaving the last column of an
    // 80-column screen free.
    for (size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
    // The text searched for includes the line break and the indent, so wrapping this part of the
    // help differently means changing the test too.
    EXPECT_NE(help.find("the caller's\n                       terminal is asked"),
              std::string::npos);
    EXPECT_NE(help.find("--read-only"), std::string::npos);
}

TEST(Options, EnteringTheDirectory) {
    ScratchDir dir;
    std::filesystem::create_directory("boards");
    dir.write("plain-file", "x");
    struct Row {
        const char* note;
        std::string directory;
        std::string error;  ///< "" when entered
    } rows[] = {
        {"none named: stays", "", ""},
        {"missing", "nowhere", "dialboard: cannot run in 'nowhere': No such file or directory\n"},
        {"a file", "plain-file", "dialboard: cannot run in 'plain-file': Not a directory\n"},
        {"a directory", "boards", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        // The store remembers its folder from one row to the next. Without this a refused row
        // could find the folder of an earlier one instead of ".".
        store_reset();
        Options o;
        o.directory = r.directory;
        EXPECT_EQ(options_enter_directory(o), r.error);
        // The directory's files are found there; the program itself stays
        // where it started, so the files it was named keep their places.
        const bool entered = r.error.empty() && !r.directory.empty();
        EXPECT_EQ(store_folder(), entered ? r.directory : ".");
        EXPECT_EQ(store_path(kInitName), entered ? r.directory + "/init" : "init");
        // canonical resolves any symbolic links in the scratch folder's path, because the current
        // path comes back already resolved.
        EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(dir.path));
    }
    store_reset();
}

// --read-only: the editor's keys on the list.

std::string init_of(int count) {
    // Builds an init file: two bytes, the first holding the count, then 47 bytes for each board.
    // Three boards make 2 + 3 * 47 = 143 bytes. The second byte is fixed at zero, so the count
    // must fit in one.
    std::string bytes{static_cast<char>(count), 0};
    for (int i = 0; i < count; i++) {
        std::string record(47, '\0');
        // replace puts the whole name in place of nine bytes, so the record keeps its length only
        // if the name has exactly nine characters, as "Board 000" does. Another length would shift
        // every record after it.
        record.replace(0, 9, fixture_name(i));
        bytes += record;
    }
    return bytes;
}

// Exactly the files that Folder writes below. The read-only test compares the whole set, so a file
// added to the fixture must be added here as well.
const std::set<std::string> kFolderFiles = {"init",     "intro",    "select.0",
                                            "file0000", "file0001", "file0002"};

// A writable directory of three boards, each with its advertisement, and a
// selection page whose menu Enter accepts at once.
struct Folder : ScratchDir {
    // The ScratchDir base is built first, so the files land in the new folder. The read-only
    // setting is given both ways, not just when true, because it belongs to the store and could
    // otherwise carry over from the Folder before.
    explicit Folder(bool read_only) {
        fixture_program(0);
        store_set_read_only(read_only);
        write("init", init_of(3));
        write("intro", "Welcome\r\n");
        write("select.0", "--options--\n5\n1\nFirst\n");
        for (int i = 0; i < 3; i++) write("file000" + std::to_string(i), "ad " + std::to_string(i));
    }
    // Lists every entry directly in the folder by its bare name, so a leftover temporary or backup
    // file shows up whatever it is called. The set makes the order of the listing irrelevant.
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path))
            names.insert(e.path().filename().string());
        return names;
    }
};

TEST(ReadOnly, TheEditorsKeysLeaveTheListAsItIs) {
    for (int key : {'a', 'e', 'd'}) {
        SCOPED_TRACE(static_cast<char>(key));
        Folder folder(true);
        push_keys({' ', key});
        // The keys are queued beforehand and the loop runs until they are used up. The blank row
        // and the unchanged hint checked next show that the editor's key opened nothing.
        EXPECT_TRUE(run_until_exit(main_loop).input_ended);  // back on the list, no prompt
        EXPECT_EQ(con_row_text(21), std::string(80, ' '));
        EXPECT_EQ(con_row_text(9).substr(4, 9), "Board 000");
        EXPECT_TRUE(centered_on(22, "Use the arrow keys to move the cursor."));
    }
}

// Each set of keys is played twice, on a fresh folder each time. The run with the editor open is
// the control: it proves that the keys really do change the directory, without which the read-only
// run could pass merely because the keys were wrong.
TEST(ReadOnly, AddEditAndDeleteChangeNothingEvenWithAWritableInit) {
    struct Row {
        const char* note;
        std::string keys;   ///< what would change the directory if the editor ran
        // Starting from three boards, adding gives 4 and deleting 2. Editing leaves 3, so there
        // only the comparison of the file's bytes shows that the control did its work.
        int count_without;  ///< boards after the same keys without --read-only
    } rows[] = {
        {"add", "aNew board\r\r", 4},
        {"edit", "eRenamed\r\r", 3},
        {"delete", "dy", 2},
    };
    for (const Row& r : rows) {
        for (bool read_only : {true, false}) {
            SCOPED_TRACE(std::string(r.note) + (read_only ? " read-only" : " editor (control)"));
            Folder folder(read_only);
            const std::string before = folder.read("init");
            struct stat st_before {};
            ASSERT_EQ(stat("init", &st_before), 0);
            push_keys(" ");
            push_keys(r.keys);
            run_until_exit(main_loop);
            struct stat st_after {};
            ASSERT_EQ(stat("init", &st_after), 0);
            if (read_only) {
                EXPECT_EQ(folder.read("init"), before);
                EXPECT_EQ(folder.files(), kFolderFiles);  // no temporary file, no backup
                // Equal bytes do not prove that the file was left alone. A new file renamed over
                // it would have another inode number, and a rewrite in place would move the
                // modification time. The nanoseconds matter because the whole run can fit within
                // one second.
                EXPECT_EQ(st_after.st_ino, st_before.st_ino);
                EXPECT_EQ(st_after.st_mtim.tv_sec, st_before.st_mtim.tv_sec);
                EXPECT_EQ(st_after.st_mtim.tv_nsec, st_before.st_mtim.tv_nsec);
                // The list in memory must be unchanged too, not just the file on disk.
                EXPECT_EQ(directory_count(), 3);
            } else {
                EXPECT_NE(folder.read("init"), before);
                EXPECT_EQ(directory_count(), r.count_without);
            }
        }
    }
}

}  // namespace
