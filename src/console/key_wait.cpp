#include "console/key_wait.h"

#include <algorithm>

#include "console/console.h"
#include "console/console_state.h"
#include "console/input.h"
#include "console/palette.h"

namespace {

// The idle notice on row 25, and what it covered.
struct IdleNotice {
    bool shown = false;
    Cell row[kScreenCols];
};

void show_idle_notice(IdleNotice& n) {
    const Screen& s = g_console.screen;
    std::copy(std::begin(s.cells[kScreenRows - 1]), std::end(s.cells[kScreenRows - 1]), n.row);
    n.shown = true;
    con_notice_row(kIdleNotice, pc_attr(kWhite, kRed));
}

void hide_idle_notice(IdleNotice& n) {
    Screen& s = g_console.screen;
    std::copy(std::begin(n.row), std::end(n.row), s.cells[kScreenRows - 1]);
    n.shown = false;
    con_flush();
}

// Keys decoded while the size notice shows: Esc, q, Q and Ctrl+C end the
// session, every other key is dropped, so that a resize never lands the
// caller somewhere they did not choose. Returns true when keys are left
// for the screen (the notice is not showing).
bool keys_for_screen() {
    if (!g_console.too_small) return true;
    while (con_input_has_key()) {
        const int key = con_input_pop();
        if (key == 0) {
            if (con_input_has_key()) con_input_pop();  // an extended key's scan code
            continue;
        }
        if (key == kKeyEscape || key == 'q' || key == 'Q' || key == kKeyCtrlC)
            con_end(EndCause::kQuit);
    }
    return false;
}

// Decodes keys until one is there for the screen; false when none is.
bool next_key(bool final) {
    while (con_input_decode(final))
        if (keys_for_screen()) return true;
    return false;
}

}  // namespace

int con_read_key() {
    Console& c = g_console;
    if (con_input_has_key()) return con_input_pop();
    // Typeahead: with the next key already here, the frame drawn so far
    // would be out of date at once; a caller on a slow link pays for every
    // byte, so draw on and send only the final state. The hold counts from
    // when the keys came, never from a frame before a long wait.
    if (term_now_ms() - c.burst_from_ms < c.frame_hold_ms && con_input_key_waiting())
        return con_input_pop();
    con_flush();
    c.burst_from_ms = term_now_ms();
    const int escape_wait = con_input_escape_wait_ms();
    const int answer_ms = std::min(c.idle_ms, kIdleAnswerSeconds * 1000);
    IdleNotice notice;
    int64_t idle_at = term_now_ms() + c.idle_ms;  // when the next idle step is due
    for (;;) {
        bool key = next_key(false);
        if (!key) {
            // A refused character's bell goes out now, not with the next key.
            if (c.screen.bells > 0) con_flush();
            if (c.on_wait) c.on_wait();
            int wait = typeahead_empty(c.input) ? -1 : escape_wait;
            if (wait < 0 && c.idle_ms > 0)
                wait = static_cast<int>(std::max<int64_t>(0, idle_at - term_now_ms()));
            const long n = con_input_read(wait);
            if (n > 0) c.burst_from_ms = term_now_ms();
            if (n == kReadSignal || c.repaint_due) {
                con_flush();
            } else if (n == kReadTimeout) {
                key = next_key(true);
                if (!key && typeahead_empty(c.input) && c.idle_ms > 0 && term_now_ms() >= idle_at) {
                    if (notice.shown) con_end(EndCause::kIdle);
                    show_idle_notice(notice);
                    idle_at = term_now_ms() + answer_ms;
                }
            } else if (n < 0) {
                // End of input: a hang-up. What was typed before it still counts.
                if (!next_key(true)) con_end_hang_up();
                key = true;
            }
        }
        if (!key) continue;
        if (!notice.shown) return con_input_pop();
        c.ready.clear();  // the answer to the notice, and nothing more
        hide_idle_notice(notice);
        idle_at = term_now_ms() + c.idle_ms;
    }
}

int con_wait_key() {
    const int key = con_read_key();
    if (key == 0) con_read_key();
    return key;
}

void con_watch_input(int timeout_ms) {
    const long n = con_input_read(timeout_ms);
    if (n == kReadSignal || g_console.repaint_due) con_flush();
    // The caller hung up: the session ends here as it would at a key wait.
    if (n == kReadEnd) con_end_hang_up();
}

void con_set_wait_hook(void (*hook)()) {
    g_console.on_wait = hook;
}
