#include "console/line.h"

#include "console/console.h"
#include "console/console_state.h"
#include "console/input.h"

namespace {

// The terminal's cursor shown again, for the other party's output.
constexpr std::string_view kShowCursor = "\x1b[?25h";

}  // namespace

ConsoleTerminal con_terminal() {
    const Console& c = g_console;
    ConsoleTerminal t;
    t.charset = c.renderer.charset;
    t.cols = c.term.cols;
    t.rows = c.term.rows;
    t.size_known = c.size_known;
    t.type = c.colour_hints.terminal;
    t.caller_link = !c.term.in_tty && !c.term.out_tty;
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
    con_send(bytes);
}

void con_line_take_back() {
    Console& c = g_console;
    con_input_clear();
    c.decoder = KeyDecoder{.cp437_input = c.decoder.cp437_input};
    c.screen.cursor_shown = false;
    render_invalidate(c.renderer);
    c.line_given = false;
}
