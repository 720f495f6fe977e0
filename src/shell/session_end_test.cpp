/*
 * Drives every kind of session ending and checks the exit status, whether the goodbye is on the
 * screen, and the word the session log gives the ending. Each row gets its own scratch folder and
 * log, so no line from an earlier row can satisfy a later one.
 */
#include "shell/session_end.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include "fixtures.h"
#include "shell/main_loop.h"

namespace {

// Builds the ending by hand and raises no signal, so the test process lives on. The status is 128
// plus the number: SIGTERM, 15, gives 143.
[[noreturn]] void end_by_signal(int sig) {
    ConsoleEnd end;
    end.status = 128 + sig;
    end.cause = EndCause::kSignal;
    end.signal = sig;
    con_end(end);
}

// Every ending is finished in the one place: the goodbye drawn where the
// ending shows it, the exit status, and the log line naming the end.
TEST(SessionEnd, EachEndingIsFinishedAndLoggedInOnePlace) {
    const struct {
        const char* note;
        std::function<void()> end;
        int status;
        bool goodbye;
        // Not always the cause's own name: kQuit with status 0 and SIGHUP both log as "hang-up".
        const char* logged;
    } rows[] = {
        {"goodbye on the list", [] { goodbye_screen(); }, 0, true, "goodbye"},
        {"no answer to the idle notice", [] { con_end(EndCause::kIdle); }, 0, true, "idle"},
        {"the caller's time up", [] { con_end(EndCause::kTimeUp); }, 0, true, "time-up"},
        {"the caller hung up", [] { con_read_key(); }, 0, false, "hang-up"},
        {"Esc at the size notice", [] { con_end(EndCause::kQuit); }, 0, false, "hang-up"},
        {"init cannot be read", [] { con_exit_with_message(1, "no init\n"); }, 1, false, "error"},
        {"SIGTERM", [] { end_by_signal(SIGTERM); }, 128 + SIGTERM, false, "signal"},
        {"SIGHUP, the line dropped", [] { end_by_signal(SIGHUP); }, 128 + SIGHUP, false, "hang-up"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        ScratchDir dir;
        fresh_program();
        SessionLog log;
        log.path = dir.path + "/sessions.log";
        session_log_begin(log);
        // With no keys queued, the con_read_key row ends as a hang-up.
        push_keys("");
        const ConsoleExit e = run_until_exit(r.end);
        EXPECT_EQ(e.status, r.status);
        EXPECT_EQ(static_cast<bool>(centered_on(14, "QUILLHAVEN BBS")), r.goodbye);
        const std::string line = dir.read("sessions.log");
        // The spaces on both sides make the whole field match, not just a prefix of a longer word.
        EXPECT_NE(line.find(std::string(" end=") + r.logged + " "), std::string::npos) << line;
    }
}

}  // namespace
