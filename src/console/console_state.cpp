#include "console/console_state.h"

Console g_console;

void con_send(std::string_view bytes) {
    Console& c = g_console;
    const bool sent = c.telnet.session ? term_write(c.term, telnet_wrap(c.telnet, bytes))
                                       : term_write(c.term, bytes);
    if (!sent && !c.ending) con_end_hang_up();
}

void con_choose_colours() {
    Console& c = g_console;
    ColourHints hints = c.colour_hints;
    hints.charset = c.renderer.charset;
    const ColourMode mode = colours_choose(hints);
    if (mode == c.renderer.colours) return;
    c.renderer.colours = mode;
    render_invalidate(c.renderer);
}

void con_take_signals() {
    Console& c = g_console;
    const TermSignals s = term_take_signals();
    // Only a tty's size can be asked again; a socket's came from telnet or
    // the probe and stays.
    if (s.resized && c.term.out_tty) term_query_size(c.term);
    if (s.resized || s.continued) render_invalidate(c.renderer);
}
