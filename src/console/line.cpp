#include "console/line.h"

#include "console/console.h"
#include "console/console_state.h"
#include "console/input.h"

namespace {

// The terminal's cursor shown again, for the other party's output.
constexpr std::string_view kShowCursor = "\x1b[?25h";

// What another system may have changed in the terminal, put back as the
// renderer expects it: the scroll region (which homes the cursor), origin
// mode off, wrapping on, insert mode off. Today's terminals besides: the
// main screen, the ASCII set in G0 and shifted in, normal cursor keys and
// keypad, no mouse reports, no bracketed paste. A PC terminal program gets
// only the first, which it knows.
constexpr std::string_view kModesBackAnsi = "\x1b[r\x1b[?6l\x1b[?7h\x1b[4l";
constexpr std::string_view kModesBackToday =
    "\x1b[?1049l\x1b(B\x0f\x1b[?1l\x1b>\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?2004l";

}  // namespace

std::string con_modes_back(Charset charset) {
    std::string bytes(kModesBackAnsi);
    if (charset == Charset::kUtf8) bytes += kModesBackToday;
    return bytes;
}

ConsoleTerminal con_terminal() {
    const Console& c = g_console;
    ConsoleTerminal t;
    t.charset = c.renderer.charset;
    t.cols = c.term.cols;
    t.rows = c.term.rows;
    t.size_known = c.size_known;
    t.type = c.colour_hints.terminal;
    t.caller_link = !c.term.in_tty && !c.term.out_tty;
    t.idle_ms = c.idle_ms;
    return t;
}

void con_line_give() {
    Console& c = g_console;
    if (c.line_given) return;
    std::string bytes;
    render_reset_colours(c.renderer, bytes);
    bytes += kShowCursor;
    c.ready.clear();
    c.line_given = true;
    con_send(bytes);
}

int con_line_fd() {
    return g_console.term.in_fd;
}

int con_line_out_fd() {
    return g_console.term.out_fd;
}

int con_line_wake_fd() {
    return term_wake_fd();
}

std::string con_line_take() {
    Console& c = g_console;
    // The typeahead is taken first, so that the read has all its room.
    std::string bytes = typeahead_take_all(c.input);
    const long n = con_input_read(0);
    if (n == kReadSignal) con_take_signals();
    bytes += typeahead_take_all(c.input);
    if (n == kReadEnd && bytes.empty()) con_end_hang_up();
    return bytes;
}

void con_line_send(std::string_view bytes) {
    Console& c = g_console;
    if (!c.line_out.empty()) {
        const std::string waiting = std::move(c.line_out);
        c.line_out.clear();
        if (!term_write(c.term, waiting) && !c.ending) con_end_hang_up();
    }
    con_send(bytes);
}

void con_line_send_some(std::string_view bytes) {
    Console& c = g_console;
    if (c.line_out.empty()) c.line_out_since = term_now_ms();
    c.line_out += c.telnet.session ? telnet_wrap(c.telnet, bytes) : std::string(bytes);
    con_line_flush();
}

void con_line_flush() {
    Console& c = g_console;
    if (c.line_out.empty()) return;
    const long n = term_write_now(c.term, c.line_out);
    if (n < 0) {
        if (!c.ending) con_end_hang_up();
        return;
    }
    const int64_t now = term_now_ms();
    if (n > 0) {
        c.line_out.erase(0, static_cast<size_t>(n));
        c.line_out_since = now;
    } else if (now - c.line_out_since >= c.term.write_wait_ms) {
        // A caller who takes nothing is gone, as term_write has it.
        c.term.stalled = true;
        if (!c.ending) con_end_hang_up();
    }
}

size_t con_line_pending() {
    return g_console.line_out.size();
}

void con_line_take_back(bool drawn_over) {
    Console& c = g_console;
    if (!c.line_given) return;
    c.line_out.clear();
    con_input_clear();
    c.decoder = KeyDecoder{.cp437_input = c.decoder.cp437_input};
    c.screen.cursor_shown = false;
    if (drawn_over) {
        render_invalidate(c.renderer);
        c.modes_due = true;
    } else {
        // The cursor was shown for the other party: the frame hides it.
        c.renderer.cursor_shown = -1;
    }
    c.line_given = false;
}
