#include "console/console.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "console/console_state.h"
#include "console/input.h"
#include "console/palette.h"

namespace {

// Leaves colours reset and the cursor shown under the screen when a signal
// ends us.
constexpr std::string_view kSignalExitBytes = "\x1b[0m\x1b[?25h\x1b[25;1H\r\n";

bool terminal_too_small() {
    const Terminal& t = g_console.term;
    return t.cols < kScreenCols || t.rows < kScreenRows - 1;
}

void show_size_notice() {
    const Terminal& t = g_console.term;
    std::string notice = "\x1b[0m\x1b[H\x1b[2JDialboard needs a terminal of 80 x 24; this one is ";
    notice += std::to_string(t.cols) + " x " + std::to_string(t.rows) + ".\r\n";
    notice += "Press Esc or q to end.";
    con_send(notice);
}

bool locale_is_utf8() {
    if (!std::setlocale(LC_CTYPE, "")) return false;
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

void restore_on_terminate() {
    // Colours reset and the cursor shown, as after a signal.
    Terminal& t = g_console.term;
    if (t.out_tty) {
        [[maybe_unused]] ssize_t n =
            write(t.out_fd, kSignalExitBytes.data(), kSignalExitBytes.size());
    }
    term_restore(t);
    std::abort();
}

}  // namespace

// ---- set-up -------------------------------------------------------------

bool con_start(const ConsoleOptions& options) {
    Console& c = g_console;
    c = Console{};
    // A fresh console has no hooks but those set after it starts.
    term_set_fatal_hook(nullptr);
    if (!term_open(c.term, options.in_fd, options.out_fd)) return false;
    Charset charset = Charset::kCp437;
    if (options.charset == CharsetChoice::kUtf8 ||
        (options.charset == CharsetChoice::kAuto && c.term.out_tty && locale_is_utf8()))
        charset = Charset::kUtf8;
    c.renderer.charset = charset;
    // Only a terminal of our own has its name in our environment; a
    // caller's is told by telnet, if at all.
    c.colour_hints.choice = options.colours;
    if (c.term.out_tty) {
        const char* term = std::getenv("TERM");
        const char* colorterm = std::getenv("COLORTERM");
        c.colour_hints.terminal = term ? term : "";
        c.colour_hints.colorterm = colorterm ? colorterm : "";
    }
    con_choose_colours();
    // No screen has a use for the cursor until a prompt shows it.
    c.screen.cursor_shown = false;
    c.size_known = c.term.out_tty;
    c.renderer.line_feed_moves_down = c.term.raw && c.term.out_tty;
    c.decoder.cp437_input = charset == Charset::kCp437;
    c.err_fd = options.err_fd;
    int idle = options.idle_seconds;
    if (idle == kIdleAuto) idle = c.term.in_tty ? 0 : kIdleDoorSeconds;
    c.idle_ms = idle * 1000;
    // Not in --help: lets a test see a stalled caller given up on without
    // waiting a minute.
    if (const char* wait = std::getenv("DIALBOARD_WRITE_WAIT_MS"); wait && std::atoi(wait) > 0)
        c.term.write_wait_ms = std::atoi(wait);
    // Nor this: lets a test see that a key ends the goodbye's wait.
    if (const char* linger = std::getenv("DIALBOARD_LINGER_MS"); linger && std::atoi(linger) >= 0)
        c.linger_ms = std::atoi(linger);
    term_set_exit_bytes(kSignalExitBytes);
    std::set_terminate(restore_on_terminate);
    // The telnet session takes commands out before the decoder, which then
    // sees a 255 as the data byte it is.
    if (options.telnet) {
        if (!term_write(c.term, telnet_open(c.telnet, TelnetRole::kServer))) con_end_hang_up();
    } else if (!c.term.in_tty) {
        telnet_open(c.telnet, TelnetRole::kDoor);
    }
    // A caller's link says nothing of the terminal at its other end: ask it.
    if (options.charset == CharsetChoice::kAuto && !c.term.out_tty && !c.term.in_tty)
        con_probe(options.telnet);
    return true;
}

void con_flush() {
    Console& c = g_console;
    if (c.line_given) return;
    c.repaint_due = false;
    con_take_signals();
    if (terminal_too_small()) {
        if (!c.too_small) show_size_notice();
        c.too_small = true;
        render_invalidate(c.renderer);
        return;
    }
    c.too_small = false;
    // A terminal of 24 rows shows rows 2 to 25.
    const int top = c.term.rows < kScreenRows ? 1 : 0;
    if (top != c.renderer.top) {
        c.renderer.top = top;
        render_invalidate(c.renderer);
    }
    std::string frame;
    if (c.modes_due) {
        frame = con_modes_back(c.renderer.charset);
        c.modes_due = false;
    }
    render_frame(c.renderer, c.screen, frame);
    if (frame.empty()) return;
    con_send(frame);
    c.frames++;
}

// ---- drawing --------------------------------------------------------------

void con_set_attr(int a) {
    g_console.attr = static_cast<uint8_t>(a);
}

void con_set_color(int c) {
    g_console.attr = static_cast<uint8_t>((g_console.attr & 0x70) | (c & 0x8F));
}

void con_clear() {
    screen_clear(g_console.screen, g_console.attr);
}

void con_clear_eol() {
    Screen& s = g_console.screen;
    const int here = s.y * kScreenCols + s.x;
    screen_erase(s, here, s.y * kScreenCols + kScreenCols - 1, g_console.attr);
}

void con_goto(int col, int row) {
    if (col < 1 || col > kScreenCols || row < 1 || row > kScreenRows) return;
    g_console.screen.x = col - 1;
    g_console.screen.y = row - 1;
}

void con_write(std::string_view text) {
    for (char ch : text)
        screen_put_char(g_console.screen, static_cast<uint8_t>(ch), g_console.attr);
}

void con_write_glyphs(std::string_view text) {
    for (char ch : text)
        screen_put_glyph(g_console.screen, static_cast<uint8_t>(ch), g_console.attr);
}

void con_bell() {
    g_console.screen.bells++;
}

void con_show_cursor(bool shown) {
    g_console.screen.cursor_shown = shown;
}

bool con_cursor_shown() {
    return g_console.screen.cursor_shown;
}

void con_notice_row(std::string_view text, uint8_t attr) {
    Screen& s = g_console.screen;
    const int x = s.x, y = s.y;
    screen_erase(s, (kScreenRows - 1) * kScreenCols, kScreenRows * kScreenCols - 1, attr);
    s.x = kScreenCols / 2 - static_cast<int>(text.size()) / 2;
    s.y = kScreenRows - 1;
    for (char ch : text) screen_put_glyph(s, static_cast<uint8_t>(ch), attr);
    s.x = x;
    s.y = y;
    con_flush();
}

// ---- the text path --------------------------------------------------------

void con_ansi_begin() {
    g_console.text = AnsiInterpreter{};
}

void con_ansi_write(std::string_view bytes) {
    ansi_write(g_console.text, g_console.screen, bytes);
}

// ---- for tests --------------------------------------------------------------

bool con_row_blank(int row) {
    if (row < 1 || row > kScreenRows) return false;
    for (const Cell& cell : g_console.screen.cells[row - 1])
        if (!screen_cell_is_blank(cell.ch) || (cell.attr & 0x70) != 0) return false;
    return true;
}

std::string con_row_text(int row) {
    std::string s;
    for (const Cell& cell : g_console.screen.cells[row - 1]) s += static_cast<char>(cell.ch);
    return s;
}

uint8_t con_attr_at(int col, int row) {
    return g_console.screen.cells[row - 1][col - 1].attr;
}
