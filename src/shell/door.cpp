#include "shell/door.h"

#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "base/data_file.h"
#include "base/unicode_text.h"
#include "console/palette.h"
#include "directory/store.h"
#include "door/dropfile.h"
#include "door/session_log.h"
#include "door/site_config.h"
#include "door/time_limit.h"
#include "shell/main_loop.h"
#include "ui/draw.h"

namespace {

constexpr size_t kBoardsLogged = 4096;  // advertisements read in one session that the log names

DoorPlan refuse(int status, const std::string& line) {
    DoorPlan plan;
    plan.run = false;
    plan.status = status;
    plan.err = "dialboard: " + line + "\n";
    return plan;
}

// Wakes the key wait when the next moment of the caller's time is due.
// Should it come between the check and the wait, it comes again a second
// later, until the check has seen it.
void on_alarm(int) {
    alarm(1);
}

// One alarm at the next moment due, not a steady tick: each wake-up
// restarts the wait for the rest of an Esc sequence.
void arm_next() {
    const TimeLimit& t = g_time_limit;
    if (!t.active) return;
    const double at = t.warned ? t.ends_at : t.ends_at - t.minute;
    const double wait = std::max(at - time_limit_now(), 0.001);
    itimerval once{};
    once.it_value.tv_sec = static_cast<time_t>(wait);
    once.it_value.tv_usec =
        static_cast<suseconds_t>((wait - static_cast<double>(once.it_value.tv_sec)) * 1e6);
    if (once.it_value.tv_sec == 0 && once.it_value.tv_usec == 0) once.it_value.tv_usec = 1000;
    setitimer(ITIMER_REAL, &once, nullptr);
}

void draw_time_warning() {
    Console& c = g_console;
    const uint8_t attr = c.attr;
    const int x = c.screen.x, y = c.screen.y;
    con_set_attr(pc_attr(kWhite, kRed));
    con_goto(1, 25);
    con_clear_eol();
    put_centered(25, "One minute left in this session.");
    con_bell();
    con_set_attr(attr);
    c.screen.x = x;
    c.screen.y = y;
    con_flush();
}

void check_time() {
    switch (time_limit_check(g_time_limit, time_limit_now())) {
        case TimeAction::kWarn: draw_time_warning(); break;
        case TimeAction::kEnd:
            g_time_limit.active = false;
            g_session_log.end = SessionEnd::kTimeUp;
            goodbye_screen();
        case TimeAction::kNone: break;
    }
    arm_next();
}

void arm_time_limit() {
    struct sigaction sa {};
    sa.sa_handler = on_alarm;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGALRM, &sa, nullptr);  // no SA_RESTART: the wait must wake
    g_console.on_wait = check_time;
    arm_next();
}

// The handlers the terminal set, which put it back and end the program.
struct sigaction g_terminal_handlers[NSIG];

// A signal that ends the session is logged before the terminal's handler
// ends the program: a hang-up of the line as such, anything else as a
// signal.
void log_then_end(int sig) {
    g_session_log.end = sig == SIGHUP ? SessionEnd::kHangUp : SessionEnd::kSignal;
    session_log_write(g_session_log, std::time(nullptr));
    const struct sigaction& next = g_terminal_handlers[sig];
    if (next.sa_handler != SIG_DFL && next.sa_handler != SIG_IGN) {
        next.sa_handler(sig);
        return;
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

void log_signals() {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        struct sigaction sa {};
        sa.sa_handler = log_then_end;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, &g_terminal_handlers[sig]);
    }
}

void write_log(int status, void*) {
    if (status != 0 && g_session_log.end == SessionEnd::kHangUp)
        g_session_log.end = SessionEnd::kError;
    session_log_write(g_session_log, std::time(nullptr));
}

}  // namespace

DoorPlan door_prepare(const Options& options, ConsoleOptions& console) {
    if (const SiteConfigResult site = site_config_read(store_path(kSiteConfigName), g_site);
        !site.ok)
        return refuse(2, site.error);
    store_set_read_only(options.read_only);
    console.telnet = options.telnet;
    g_time_limit = TimeLimit{};
    g_time_limit.minute = options.minute;
    g_session_log = SessionLog{};
    g_session_log.start = std::time(nullptr);

    DoorPlan plan;
    if (!options.dropfile.empty()) {
        const DropFileResult read = dropfile_read(options.dropfile);
        if (!read.ok) return refuse(2, read.error);
        const DropFile& drop = read.drop;
        if (drop.handle >= 0) {
            if (const std::string problem = dropfile_handle_problem(drop.handle); !problem.empty())
                return refuse(2, text_escaped(options.dropfile) + " line 2: handle " +
                                     std::to_string(drop.handle) + " " + problem);
            console.in_fd = console.out_fd = drop.handle;
            // The BBS's caller is on a telnet link: a data byte 255 must be
            // doubled there, or the client takes it for a command.
            console.telnet = true;
        }
        if (!options.sysop) store_set_read_only(true);
        // The BBS knows its caller's terminal program better than a probe.
        if (drop.pc_emulation && console.charset == CharsetChoice::kAuto)
            console.charset = CharsetChoice::kCp437;
        // The drop file's BBS name is not shown: DOOR32.SYS's line 4 is the
        // BBS software's name, and either would be paired with a telephone
        // number that is not that board's. dialboard.conf names the board.
        g_session_log.node = drop.node;
        g_session_log.user = drop.alias.empty() ? drop.real_name : drop.alias;
        g_time_limit.active = true;
        g_time_limit.minutes = drop.minutes_left;
        if (!drop.ansi) {
            plan.run = false;
            plan.caller_fd = console.out_fd;
            plan.caller_line = "Sorry, this BBS directory needs an ANSI terminal.\r\n";
        }
    }
    // The link's socket names the caller: stdin under inetd or socat, the
    // DOOR32.SYS handle under a BBS; else what inetd or systemd passed on.
    g_session_log.addr = session_log_address(console.in_fd, std::getenv("REMOTE_ADDR"));
    if (!options.log.empty()) {
        if (const std::string error = session_log_check(options.log); !error.empty())
            return refuse(2, error);
        g_session_log.path = options.log;
    }
    // A caller turned away had a session too, however short.
    if (!plan.run && !g_session_log.path.empty()) {
        g_session_log.end = SessionEnd::kNoAnsi;
        session_log_write(g_session_log, std::time(nullptr));
    }
    return plan;
}

void door_begin() {
    // What the probe or the options settled on.
    const Console& c = g_console;
    g_session_log.charset = c.renderer.charset == Charset::kUtf8 ? "utf8" : "cp437";
    if (c.size_known) {
        g_session_log.cols = c.term.cols;
        g_session_log.rows = c.term.rows;
    }
    if (!g_session_log.path.empty()) {
        // The signal handler reads the list: it must never move meanwhile.
        g_session_log.boards.reserve(kBoardsLogged);
        on_exit(write_log, nullptr);
        log_signals();
    }
    if (g_time_limit.active) {
        time_limit_start(g_time_limit, time_limit_now());
        arm_time_limit();
    }
}
