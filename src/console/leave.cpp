#include "console/leave.h"

#include <unistd.h>

#include "console/console.h"
#include "console/console_state.h"
#include "console/input.h"

namespace {

// Sends the last screen as the program leaves it: the cursor shown where
// the screen left it, colours reset. A caller gone meanwhile changes nothing.
void send_last_screen() {
    Console& c = g_console;
    c.screen.cursor_shown = true;
    con_flush();
    std::string bytes;
    render_reset_colours(c.renderer, bytes);
    con_send(bytes);
}

// The last screen stays up until a key typed from now on (any byte of
// one), a hang-up, a fatal signal or the end of the linger time; keys typed
// ahead before the screen went out do not end it.
void linger() {
    Console& c = g_console;
    con_input_clear();
    const int64_t until = term_now_ms() + c.linger_ms;
    for (int64_t left; typeahead_empty(c.input) && (left = until - term_now_ms()) > 0;) {
        const long n = con_input_read(static_cast<int>(left));
        if (n == kReadEnd || term_fatal_signal() != 0) break;
        // Any other signal (the time limit's alarm) waits on.
    }
}

}  // namespace

ConsoleEnd con_leave(const ConsoleEnd& end, bool lingering) {
    Console& c = g_console;
    c.ending = true;
    // A line given away comes back for the last screen, drawn whole.
    if (c.line_given) {
        c.line_given = false;
        c.line_out.clear();
        render_invalidate(c.renderer);
        c.modes_due = true;
    }
    ConsoleEnd result = end;
    if (result.cause != EndCause::kSignal && term_fatal_signal() != 0)
        result = con_signal_end(term_fatal_signal(), end.message);
    if (result.cause != EndCause::kSignal) {
        send_last_screen();
        if (lingering && !c.term.out_tty && c.linger_ms > 0) linger();
        if (term_fatal_signal() != 0) result = con_signal_end(term_fatal_signal(), end.message);
    }
    if (result.cause == EndCause::kSignal)
        term_restore_after_signal(c.term);
    else
        term_restore(c.term);
    if (!result.message.empty()) {
        [[maybe_unused]] ssize_t n = write(c.err_fd, result.message.data(), result.message.size());
    }
    c.ending = false;
    return result;
}
