#include "console/console.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <exception>

Console g_console;

namespace {

// How long a lone Esc waits for the rest of a sequence. A terminal sends a
// key's sequence in one write, so 100 ms is far more than a local or SSH
// terminal needs and still feels instant; a door's telnet or modem link can
// split a sequence across packets, so it gets longer.
constexpr int kEscapeWaitTerminalMs = 100;
constexpr int kEscapeWaitDoorMs = 300;

// Leaves colours reset and the cursor under the screen when a signal ends us.
constexpr std::string_view kSignalExitBytes = "\x1b[0m\x1b[25;1H\r\n";

Console& con() {
    return g_console;
}

[[noreturn]] void finish(int status) {
    Console& c = con();
    term_restore(c.term);
    std::exit(status);
}

// Sends bytes to the terminal; when the other side is gone the program
// ends as it does at end of input.
void send(std::string_view bytes) {
    Console& c = con();
    if (c.headless) {
        c.output += bytes;
        return;
    }
    if (c.telnet.session) {
        if (!term_write(c.term, telnet_wrap(c.telnet, bytes))) finish(0);
        return;
    }
    if (!term_write(c.term, bytes)) finish(0);
}

bool terminal_too_small() {
    const Terminal& t = con().term;
    return t.cols < kScreenCols || t.rows < kScreenRows;
}

void show_size_notice() {
    const Terminal& t = con().term;
    std::string notice = "\x1b[0m\x1b[H\x1b[2JDialboard needs a terminal of 80 x 25; this one is ";
    notice += std::to_string(t.cols) + " x " + std::to_string(t.rows) + ".";
    send(notice);
}

void take_signals() {
    Console& c = con();
    const TermSignals s = term_take_signals();
    if (s.resized) term_query_size(c.term);
    if (s.resized || s.continued) render_invalidate(c.renderer);
}

bool locale_is_utf8() {
    if (!std::setlocale(LC_CTYPE, "")) return false;
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// Decodes one key from the bytes read so far; returns false when there is
// none yet. `final`: no more bytes are coming for now.
bool decode_key(bool final) {
    Console& c = con();
    while (!c.input.empty()) {
        const auto* p = reinterpret_cast<const uint8_t*>(c.input.data());
        const KeyResult k = key_decode(c.decoder, p, c.input.size(), !final);
        if (k.status == KeyStatus::kNeedMore) return false;
        c.input.erase(0, k.used);
        if (k.refused) c.screen.bells++;  // a character we cannot take
        if (k.status == KeyStatus::kKey) {
            c.ready.push_back(k.code);
            if (k.code == 0) c.ready.push_back(k.scan);
            return true;
        }
    }
    return false;
}

int pop_key() {
    Console& c = con();
    const int key = c.ready.front();
    c.ready.pop_front();
    return key;
}

// Takes bytes read from the link: over telnet, the protocol's commands are
// answered and a new window size is taken; the rest are keys' bytes.
void take_input(const uint8_t* buf, long n) {
    Console& c = con();
    const std::string_view bytes(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
    if (!c.telnet.session) {
        c.input.append(bytes);
        return;
    }
    TelnetInput in = telnet_receive(c.telnet, bytes);
    c.input += in.data;
    if (!in.reply.empty() && !term_write(c.term, in.reply)) finish(0);
    if (in.broken) con_exit(0);
    if (in.resized) {
        c.term.cols = in.cols;
        c.term.rows = in.rows;
        render_invalidate(c.renderer);
        con_flush();
    }
}

void restore_on_terminate() {
    term_restore(con().term);
    std::abort();
}

}  // namespace

// ---- set-up -------------------------------------------------------------

bool con_start(const ConsoleOptions& options) {
    Console& c = con();
    c = Console{};
    if (!term_open(c.term, options.in_fd, options.out_fd)) return false;
    Charset charset = Charset::kCp437;
    if (options.charset == CharsetChoice::kUtf8 ||
        (options.charset == CharsetChoice::kAuto && c.term.out_tty && locale_is_utf8()))
        charset = Charset::kUtf8;
    c.renderer.charset = charset;
    c.renderer.line_feed_moves_down = c.term.raw && c.term.out_tty;
    c.decoder.cp437_input = charset == Charset::kCp437;
    c.decoder.telnet = !c.term.in_tty;
    if (options.telnet) {
        // Commands are taken out before the decoder, which then sees a
        // 255 as the data byte it is.
        c.decoder.telnet = false;
        if (!term_write(c.term, telnet_open(c.telnet))) finish(0);
    }
    term_set_exit_bytes(kSignalExitBytes);
    std::set_terminate(restore_on_terminate);
    return true;
}

void con_start_headless(Charset charset) {
    Console& c = con();
    c = Console{};
    c.headless = true;
    c.renderer.charset = charset;
    c.decoder.cp437_input = charset == Charset::kCp437;
}

void con_push_keys(std::initializer_list<int> keys) {
    for (int k : keys) con().ready.push_back(k);
}

void con_push_keys(std::string_view keys) {
    for (char k : keys) con().ready.push_back(static_cast<uint8_t>(k));
}

void con_flush() {
    Console& c = con();
    if (!c.headless) {
        take_signals();
        if (terminal_too_small()) {
            if (!c.too_small) show_size_notice();
            c.too_small = true;
            render_invalidate(c.renderer);
            return;
        }
        c.too_small = false;
    }
    std::string frame;
    render_frame(c.renderer, c.screen, frame);
    if (!frame.empty()) send(frame);
}

namespace {

// Sends the last screen with colours reset and gives the terminal back.
void leave_terminal() {
    Console& c = con();
    con_flush();
    std::string bytes;
    render_reset_colours(c.renderer, bytes);
    send(bytes);
    if (!c.headless) term_restore(c.term);
}

}  // namespace

void con_exit(int status) {
    leave_terminal();
    if (con().headless) throw ConsoleExit{status};
    finish(status);
}

void con_exit_with_message(int status, std::string_view message) {
    leave_terminal();
    if (con().headless) {
        con().error_output += message;
        throw ConsoleExit{status};
    }
    [[maybe_unused]] ssize_t n = write(2, message.data(), message.size());
    finish(status);
}

// ---- drawing --------------------------------------------------------------

void con_set_attr(int a) {
    con().attr = static_cast<uint8_t>(a);
}

void con_set_color(int c) {
    con().attr = static_cast<uint8_t>((con().attr & 0x70) | (c & 0x8F));
}

void con_clear() {
    screen_clear(con().screen, con().attr);
}

void con_clear_eol() {
    Screen& s = con().screen;
    const int here = s.y * kScreenCols + s.x;
    screen_erase(s, here, s.y * kScreenCols + kScreenCols - 1, con().attr);
}

void con_goto(int col, int row) {
    if (col < 1 || col > kScreenCols || row < 1 || row > kScreenRows) return;
    con().screen.x = col - 1;
    con().screen.y = row - 1;
}

void con_write(std::string_view text) {
    for (char ch : text) screen_put_char(con().screen, static_cast<uint8_t>(ch), con().attr);
}

void con_write_glyphs(std::string_view text) {
    for (char ch : text) screen_put_glyph(con().screen, static_cast<uint8_t>(ch), con().attr);
}

void con_bell() {
    con().screen.bells++;
}

// ---- keys -----------------------------------------------------------------

int con_read_key() {
    Console& c = con();
    if (!c.ready.empty()) return pop_key();
    con_flush();
    if (c.headless) {
        if (decode_key(true)) return pop_key();
        throw ConsoleExit{0, true};
    }
    const int escape_wait = c.term.in_tty ? kEscapeWaitTerminalMs : kEscapeWaitDoorMs;
    for (;;) {
        // Keys typed while the terminal is too small wait until it is not.
        if (!c.too_small && decode_key(false)) return pop_key();
        if (c.on_wait) c.on_wait();
        uint8_t buf[256];
        const long n = term_read(c.term, buf, sizeof buf, c.input.empty() ? -1 : escape_wait);
        if (n > 0) {
            take_input(buf, n);
        } else if (n == kReadSignal) {
            con_flush();
        } else if (n == kReadTimeout) {
            if (!c.too_small && decode_key(true)) return pop_key();
        } else {
            // End of input: a hang-up. What was typed before it still counts.
            if (!c.too_small && decode_key(true)) return pop_key();
            con_exit(0);
        }
    }
}

// ---- the text path --------------------------------------------------------

void con_text_begin() {
    con().text = TextPath{};
}

void con_text_write(std::string_view bytes) {
    text_write(con().text, con().screen, bytes);
}

// ---- for tests --------------------------------------------------------------

std::string con_row_text(int row) {
    std::string s;
    for (const Cell& cell : con().screen.cells[row - 1]) s += static_cast<char>(cell.ch);
    return s;
}

uint8_t con_attr_at(int col, int row) {
    return con().screen.cells[row - 1][col - 1].attr;
}
