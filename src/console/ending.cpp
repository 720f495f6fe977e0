/*
 * Fills in a ConsoleEnd and throws it, while the last two functions pass straight through to the
 * terminal layer's signal handling.
 */
#include "console/ending.h"

#include "console/terminal.h"

ConsoleEnd con_signal_end(int sig, std::string message) {
    ConsoleEnd end;
    end.status = 128 + sig;
    end.cause = EndCause::kSignal;
    end.signal = sig;
    end.message = std::move(message);
    return end;
}

void con_end(ConsoleEnd end) {
    throw end;
}

void con_end(EndCause cause, int status) {
    ConsoleEnd end;
    end.cause = cause;
    end.status = status;
    throw end;
}

void con_exit_with_message(int status, std::string_view message) {
    ConsoleEnd end;
    end.status = status;
    end.cause = status == 0 ? EndCause::kQuit : EndCause::kError;
    end.message = message;
    con_end(std::move(end));
}

void con_end_hang_up() {
    // Looked at first, since a fatal signal can also cut a write short: SIGTERM (15) then ends as
    // kSignal with status 143, not as a hang-up with status 0.
    if (const int sig = term_fatal_signal()) con_end(con_signal_end(sig));
    con_end(EndCause::kHangUp);
}

void con_on_fatal_signal(void (*hook)(int sig)) {
    term_set_fatal_hook(hook);
}

void con_die_of_signal(int sig) {
    term_die_of_signal(sig);
}
