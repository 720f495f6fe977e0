#include "shell/door.h"

#include <sys/time.h>
#include <unistd.h>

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

namespace {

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
    const double wait = time_limit_next_due();
    if (wait < 0) return;
    itimerval once{};
    once.it_value.tv_sec = static_cast<time_t>(wait);
    once.it_value.tv_usec =
        static_cast<suseconds_t>((wait - static_cast<double>(once.it_value.tv_sec)) * 1e6);
    if (once.it_value.tv_sec == 0 && once.it_value.tv_usec == 0) once.it_value.tv_usec = 1000;
    setitimer(ITIMER_REAL, &once, nullptr);
}

void draw_time_warning() {
    con_bell();
    con_notice_row("One minute left in this session.", pc_attr(kWhite, kRed));
}

// At each key wait: the warning once, then the end of the session, which
// the one way out sees to (the goodbye screen, logged as time-up).
void check_time() {
    switch (time_limit_due()) {
        case TimeAction::kWarn: draw_time_warning(); break;
        case TimeAction::kEnd: time_limit_stop(); con_end(EndCause::kTimeUp);
        case TimeAction::kNone: break;
    }
    arm_next();
}

void arm_time_limit() {
    struct sigaction sa {};
    sa.sa_handler = on_alarm;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGALRM, &sa, nullptr);  // no SA_RESTART: the wait must wake
    con_set_wait_hook(check_time);
    arm_next();
}

}  // namespace

DoorPlan door_prepare(const Options& options, ConsoleOptions& console) {
    if (const SiteConfigResult site = site_load(store_path(kSiteConfigName)); !site.ok)
        return refuse(2, site.error);
    store_set_read_only(options.read_only);
    console.telnet = options.telnet;
    time_limit_reset();
    SessionLog log;
    log.start = std::time(nullptr);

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
        log.node = drop.node;
        log.user = drop.alias.empty() ? drop.real_name : drop.alias;
        time_limit_grant(drop.minutes_left, options.minute);
        if (!drop.ansi) {
            plan.run = false;
            plan.caller_fd = console.out_fd;
            plan.caller_line = "Sorry, this BBS directory needs an ANSI terminal.\r\n";
        }
    }
    // The link's socket names the caller: stdin under inetd or socat, the
    // DOOR32.SYS handle under a BBS; else what inetd or systemd passed on.
    log.addr = session_log_address(console.in_fd, std::getenv("REMOTE_ADDR"));
    if (!options.log.empty()) {
        if (const std::string error = session_log_check(options.log, store_folder());
            !error.empty())
            return refuse(2, error);
        log.path = options.log;
    }
    // A caller turned away had a session too, however short.
    if (!plan.run && !log.path.empty()) {
        log.end = SessionEnd::kNoAnsi;
        session_log_write(log, std::time(nullptr));
    }
    session_log_begin(std::move(log));
    return plan;
}

void door_begin() {
    // What the probe or the options settled on.
    const ConsoleTerminal terminal = con_terminal();
    session_log_note_terminal(terminal.charset == Charset::kUtf8 ? "utf8" : "cp437",
                              terminal.size_known ? terminal.cols : 0,
                              terminal.size_known ? terminal.rows : 0);
    // A signal that ends the program in its handler still leaves the line.
    con_on_fatal_signal(session_log_finish_by_signal);
    if (time_limit_begin()) arm_time_limit();
}
