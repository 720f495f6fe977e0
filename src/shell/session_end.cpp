#include "shell/session_end.h"

#include <csignal>
#include <cstdlib>

#include "console/leave.h"
#include "door/time_limit.h"
#include "shell/main_loop.h"

namespace {

bool shows_goodbye(EndCause cause) {
    return cause == EndCause::kGoodbye || cause == EndCause::kIdle || cause == EndCause::kTimeUp;
}

}  // namespace

SessionEnd session_end_logged_as(const ConsoleEnd& end) {
    switch (end.cause) {
        case EndCause::kGoodbye: return SessionEnd::kGoodbye;
        case EndCause::kIdle: return SessionEnd::kIdle;
        case EndCause::kTimeUp: return SessionEnd::kTimeUp;
        case EndCause::kSignal:
            // The line dropped under the program: a hang-up as such.
            return end.signal == SIGHUP ? SessionEnd::kHangUp : SessionEnd::kSignal;
        case EndCause::kError: return SessionEnd::kError;
        // Esc at the size notice ends the program unasked for on the list,
        // as a hang-up always has.
        case EndCause::kQuit:
        case EndCause::kHangUp: break;
    }
    return end.status == 0 ? SessionEnd::kHangUp : SessionEnd::kError;
}

ConsoleEnd session_end_finish(const ConsoleEnd& end) {
    // No time check while the goodbye stays up.
    time_limit_stop();
    if (end.cause == EndCause::kIdle || end.cause == EndCause::kTimeUp) goodbye_draw();
    const ConsoleEnd done = con_leave(end, shows_goodbye(end.cause));
    session_log_note_end(session_end_logged_as(done));
    session_log_finish();
    return done;
}

void session_end(const ConsoleEnd& end) {
    const ConsoleEnd done = session_end_finish(end);
    if (done.cause == EndCause::kSignal) con_die_of_signal(done.signal);
    std::exit(done.status);
}
