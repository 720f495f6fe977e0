#include "console/console.h"

#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "console/palette.h"

Console g_console;

namespace {

// How long a lone Esc waits for the rest of a sequence. A terminal sends a
// key's sequence in one write, so 100 ms is far more than a local or SSH
// terminal needs and still feels instant; a door's telnet or modem link can
// split a sequence across packets, so it gets longer.
constexpr int kEscapeWaitTerminalMs = 100;
constexpr int kEscapeWaitDoorMs = 300;

// Bytes taken from the line in one read: a flood is drained in few calls.
constexpr size_t kReadChunk = 4096;

// Leaves colours reset and the cursor shown under the screen when a signal
// ends us.
constexpr std::string_view kSignalExitBytes = "\x1b[0m\x1b[?25h\x1b[25;1H\r\n";

Console& con() {
    return g_console;
}

int escape_wait_ms() {
    return con().term.in_tty ? kEscapeWaitTerminalMs : kEscapeWaitDoorMs;
}

[[noreturn]] void finish(int status, bool input_ended) {
    Console& c = con();
    term_restore(c.term);
    if (c.on_exit) c.on_exit(status, input_ended);
    std::exit(status);
}

// Sends bytes to the terminal; when the other side is gone the program
// ends as it does at end of input.
void send(std::string_view bytes) {
    Console& c = con();
    const bool sent = c.telnet.session ? term_write(c.term, telnet_wrap(c.telnet, bytes))
                                       : term_write(c.term, bytes);
    if (!sent) finish(0, true);
}

bool terminal_too_small() {
    const Terminal& t = con().term;
    return t.cols < kScreenCols || t.rows < kScreenRows - 1;
}

void show_size_notice() {
    const Terminal& t = con().term;
    std::string notice = "\x1b[0m\x1b[H\x1b[2JDialboard needs a terminal of 80 x 24; this one is ";
    notice += std::to_string(t.cols) + " x " + std::to_string(t.rows) + ".\r\n";
    notice += "Press Esc or q to end.";
    send(notice);
}

void take_signals() {
    Console& c = con();
    const TermSignals s = term_take_signals();
    // Only a tty's size can be asked again; a socket's came from telnet or
    // the probe and stays.
    if (s.resized && c.term.out_tty) term_query_size(c.term);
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
    while (!typeahead_empty(c.input)) {
        const KeyResult k = typeahead_next(c.input, c.decoder, final);
        if (k.status == KeyStatus::kNeedMore) return false;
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

void leave_terminal();

// The colours the renderer sends, from what is known of the terminal now;
// a change repaints the screen.
void choose_colours() {
    Console& c = con();
    ColourHints hints = c.colour_hints;
    hints.charset = c.renderer.charset;
    const ColourMode mode = colours_choose(hints);
    if (mode == c.renderer.colours) return;
    c.renderer.colours = mode;
    render_invalidate(c.renderer);
}

// Bytes from a telnet session: the caller's data, replies to send, and a
// window size perhaps.
void take_telnet_input(std::string_view bytes) {
    Console& c = con();
    TelnetInput in = telnet_receive(c.telnet, bytes);
    typeahead_add(c.input, in.data);
    if (!in.reply.empty() && !term_write(c.term, in.reply)) finish(0, true);
    if (in.broken) {
        leave_terminal();
        finish(0, true);
    }
    if (in.resized) {
        c.term.cols = in.cols;
        c.term.rows = in.rows;
        c.size_known = true;
        render_invalidate(c.renderer);
        if (!c.probing) con_flush();
    }
    if (!in.terminal_type.empty() && c.colour_hints.terminal.empty()) {
        c.colour_hints.terminal = in.terminal_type;
        const ColourMode was = c.renderer.colours;
        choose_colours();
        if (c.renderer.colours != was && !c.probing) con_flush();
    }
}

void restore_on_terminate() {
    // Colours reset and the cursor shown, as after a signal.
    if (con().term.out_tty) {
        [[maybe_unused]] ssize_t n =
            write(con().term.out_fd, kSignalExitBytes.data(), kSignalExitBytes.size());
    }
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
    // Only a terminal of our own has its name in our environment; a
    // caller's is told by telnet, if at all.
    c.colour_hints.choice = options.colours;
    if (c.term.out_tty) {
        const char* term = std::getenv("TERM");
        const char* colorterm = std::getenv("COLORTERM");
        c.colour_hints.terminal = term ? term : "";
        c.colour_hints.colorterm = colorterm ? colorterm : "";
    }
    choose_colours();
    // No screen has a use for the cursor until a prompt shows it.
    c.screen.cursor_shown = false;
    c.size_known = c.term.out_tty;
    c.renderer.line_feed_moves_down = c.term.raw && c.term.out_tty;
    c.decoder.cp437_input = charset == Charset::kCp437;
    c.err_fd = options.err_fd;
    c.on_exit = options.on_exit;
    int idle = options.idle_seconds;
    if (idle == kIdleAuto) idle = c.term.in_tty ? 0 : kIdleDoorSeconds;
    c.idle_ms = idle * 1000;
    c.idle_end = options.idle_end;
    // Not in --help: lets a test see a stalled caller given up on without
    // waiting a minute.
    if (const char* wait = std::getenv("DIALBOARD_WRITE_WAIT_MS"); wait && std::atoi(wait) > 0)
        c.term.write_wait_ms = std::atoi(wait);
    // Nor this: lets a test see that a key ends the goodbye's wait.
    if (const char* linger = std::getenv("DIALBOARD_LINGER_MS"); linger && std::atoi(linger) >= 0)
        c.linger_ms = std::atoi(linger);
    // The telnet session takes commands out before the decoder, which then
    // sees a 255 as the data byte it is.
    if (options.telnet) {
        if (!term_write(c.term, telnet_open(c.telnet, TelnetRole::kServer))) finish(0, true);
    } else if (!c.term.in_tty) {
        telnet_open(c.telnet, TelnetRole::kDoor);
    }
    term_set_exit_bytes(kSignalExitBytes);
    std::set_terminate(restore_on_terminate);
    // A caller's link says nothing of the terminal at its other end: ask it.
    if (options.charset == CharsetChoice::kAuto && !c.term.out_tty && !c.term.in_tty)
        con_probe(options.telnet);
    return true;
}

void con_flush() {
    Console& c = con();
    take_signals();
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
    render_frame(c.renderer, c.screen, frame);
    if (!frame.empty()) send(frame);
    c.last_frame_ms = term_now_ms();
}

namespace {

// Sends the last screen as the program leaves it: the cursor shown where
// the screen left it, colours reset.
void send_last_screen() {
    Console& c = con();
    c.screen.cursor_shown = true;
    con_flush();
    std::string bytes;
    render_reset_colours(c.renderer, bytes);
    send(bytes);
}

// Sends the last screen and gives the terminal back.
void leave_terminal() {
    send_last_screen();
    term_restore(con().term);
}

}  // namespace

void con_exit(int status) {
    leave_terminal();
    finish(status, false);
}

void con_exit_with_message(int status, std::string_view message) {
    leave_terminal();
    [[maybe_unused]] ssize_t n = write(con().err_fd, message.data(), message.size());
    finish(status, false);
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

void con_show_cursor(bool shown) {
    con().screen.cursor_shown = shown;
}

bool con_cursor_shown() {
    return con().screen.cursor_shown;
}

// ---- keys -----------------------------------------------------------------

namespace {

// The idle notice on row 25, and what it covered.
struct IdleNotice {
    bool shown = false;
    Cell row[kScreenCols];
    int x = 0, y = 0;
};

void show_idle_notice(IdleNotice& n) {
    Screen& s = con().screen;
    std::copy(std::begin(s.cells[kScreenRows - 1]), std::end(s.cells[kScreenRows - 1]), n.row);
    n.x = s.x;
    n.y = s.y;
    n.shown = true;
    constexpr uint8_t kNoticeAttr = pc_attr(kWhite, kRed);
    screen_erase(s, (kScreenRows - 1) * kScreenCols, kScreenRows * kScreenCols - 1, kNoticeAttr);
    s.x = kScreenCols / 2 - static_cast<int>(kIdleNotice.size()) / 2;
    s.y = kScreenRows - 1;
    for (char ch : kIdleNotice) screen_put_glyph(s, static_cast<uint8_t>(ch), kNoticeAttr);
    s.x = n.x;
    s.y = n.y;
    con_flush();
}

void hide_idle_notice(IdleNotice& n) {
    Screen& s = con().screen;
    std::copy(std::begin(n.row), std::end(n.row), s.cells[kScreenRows - 1]);
    s.x = n.x;
    s.y = n.y;
    n.shown = false;
    con_flush();
}

// The caller did not answer the notice.
[[noreturn]] void end_idle_session() {
    if (con().idle_end) con().idle_end();
    con_exit(0);
}

// Reads what input there is into c.input, telnet commands taken out.
// Returns what term_read did: bytes that were all telnet commands still
// count as bytes read, not as the wait running out, which would end a
// pending Esc's wait early.
long read_input(int timeout_ms) {
    Console& c = con();
    uint8_t buf[kReadChunk];
    const int64_t began = term_now_ms();
    const long n = term_read(c.term, buf, sizeof buf, timeout_ms);
    // Until the read returned, nothing came: an unfinished sequence waiting
    // that long past the Esc wait is keys, whatever follows it.
    if (n != kReadEnd)
        typeahead_quiet(c.input, static_cast<int>(term_now_ms() - began), escape_wait_ms());
    if (n <= 0) return n;
    const std::string_view bytes(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
    if (c.telnet.session)
        take_telnet_input(bytes);
    else
        typeahead_add(c.input, bytes);
    return n;
}

}  // namespace

namespace {

// The longest a burst of typed-ahead keys may hold the screen back: a held
// key still shows movement.
constexpr int kTypeaheadFrameMs = 250;

// True when a whole key is already there to be read: what was read and not
// yet decoded, or what waits unread now. Nothing is waited for; a lone Esc
// at the end of what is there is not yet a key.
bool key_waiting() {
    Console& c = con();
    if (c.too_small) return false;
    if (decode_key(false)) return true;
    return read_input(0) > 0 && decode_key(false);
}

}  // namespace

namespace {

// Keys decoded while the size notice shows: Esc, q, Q and Ctrl+C end the
// program, every other key is dropped, so that a resize never lands the
// caller somewhere they did not choose. Returns true when keys are left
// for the screen (the notice is not showing).
bool keys_for_screen() {
    Console& c = con();
    if (!c.too_small) return true;
    while (!c.ready.empty()) {
        const int key = pop_key();
        if (key == 0) {
            if (!c.ready.empty()) pop_key();  // an extended key's scan code
            continue;
        }
        if (key == kKeyEscape || key == 'q' || key == 'Q' || key == kKeyCtrlC) con_exit(0);
    }
    return false;
}

// Decodes keys until one is there for the screen; false when none is.
bool next_key(bool final) {
    while (decode_key(final))
        if (keys_for_screen()) return true;
    return false;
}

}  // namespace

int con_read_key() {
    Console& c = con();
    if (!c.ready.empty()) return pop_key();
    // Typeahead: with the next key already here, the frame drawn so far
    // would be out of date at once; a caller on a slow link pays for every
    // byte, so draw on and send only the final difference.
    if (term_now_ms() - c.last_frame_ms < kTypeaheadFrameMs && key_waiting()) return pop_key();
    con_flush();
    const int escape_wait = escape_wait_ms();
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
            const long n = read_input(wait);
            if (n == kReadSignal) {
                con_flush();
            } else if (n == kReadTimeout) {
                key = next_key(true);
                if (!key && typeahead_empty(c.input) && c.idle_ms > 0 && term_now_ms() >= idle_at) {
                    if (notice.shown) end_idle_session();
                    show_idle_notice(notice);
                    idle_at = term_now_ms() + answer_ms;
                }
            } else if (n < 0) {
                // End of input: a hang-up. What was typed before it still counts.
                if (!next_key(true)) {
                    leave_terminal();
                    finish(0, true);
                }
                key = true;
            }
        }
        if (!key) continue;
        if (!notice.shown) return pop_key();
        c.ready.clear();  // the answer to the notice, and nothing more
        hide_idle_notice(notice);
        idle_at = term_now_ms() + c.idle_ms;
    }
}

namespace {

// Replies found so far, and the caller's bytes around them.
struct ProbeInput {
    std::vector<CursorPos> replies;
    std::string keys;     ///< the caller's bytes, in the order they came, at most kTypeaheadMax
    size_t sealed = 0;    ///< keys[0..sealed) are whole: nothing more can come for them
    std::string pending;  ///< a tail that may be the start of a reply
    int quiet_ms = 0;     ///< how long the line has been quiet since `pending` came
    int wanted = 0;
};

void scan_pending(ProbeInput& p, bool final) {
    CprScan scan = cpr_scan(p.pending, p.wanted - static_cast<int>(p.replies.size()), final);
    // A flood during the probe is typeahead too: what does not fit is
    // dropped, and only the replies are still looked for in it.
    const size_t room = kTypeaheadMax - std::min(kTypeaheadMax, p.keys.size());
    p.keys.append(scan.keys, 0, std::min(room, scan.keys.size()));
    p.replies.insert(p.replies.end(), scan.replies.begin(), scan.replies.end());
    p.pending = std::move(scan.rest);
}

void take_replies(ProbeInput& p, bool final) {
    p.pending += typeahead_take_all(con().input);
    scan_pending(p, final);
}

}  // namespace

void con_probe(bool naws_may_come) {
    Console& c = con();
    const int64_t deadline = term_now_ms() + kProbeWaitMs;
    ProbeInput p;
    // With no telnet to tell the size, it is asked at once, in the same
    // round trip.
    bool asked_size = !c.size_known && !naws_may_come;
    p.wanted = asked_size ? 3 : 2;
    c.probing = true;
    send(asked_size ? std::string(kProbeCharset) + std::string(kProbeSize)
                    : std::string(kProbeCharset));
    while (static_cast<int>(p.replies.size()) < p.wanted) {
        const int64_t left = deadline - term_now_ms();
        if (left <= 0) break;
        const int64_t began = term_now_ms();
        const long n = read_input(static_cast<int>(left));
        // A hang-up: the key reads see it again, after the keys before it.
        if (n == kReadEnd) break;
        // A sequence left unfinished past the Esc wait is the caller's
        // keys (an ESC [ typed alone), not a start for what comes next.
        p.quiet_ms += static_cast<int>(term_now_ms() - began);
        if (!p.pending.empty() && p.quiet_ms >= escape_wait_ms()) {
            scan_pending(p, true);
            p.sealed = p.keys.size();
        }
        if (n > 0) p.quiet_ms = 0;
        if (n == kReadSignal) take_signals();
        take_replies(p, false);
        // Telnet's NAWS has normally come by the time the terminal
        // answers; where it has not, ask.
        if (p.replies.size() == 2 && !asked_size && !c.size_known) {
            send(kProbeSize);
            asked_size = true;
            p.wanted = 3;
        }
    }
    take_replies(p, true);
    c.input = Typeahead{};
    typeahead_add(c.input, p.keys);
    c.input.sealed = std::min(p.sealed, c.input.bytes.size());
    c.probing = false;

    const ProbeFinding found = probe_decide(p.replies, asked_size);
    const Charset charset = found.utf8 ? Charset::kUtf8 : Charset::kCp437;
    c.renderer.charset = charset;
    c.decoder.cp437_input = charset == Charset::kCp437;
    choose_colours();
    if (found.cols > 0) {
        c.term.cols = found.cols;
        c.term.rows = found.rows;
        c.size_known = true;
    }
    send(probe_erase(found, p.replies));
    render_invalidate(c.renderer);
}

void con_watch_input(int timeout_ms) {
    const long n = read_input(timeout_ms);
    if (n == kReadSignal) con_flush();
    // The caller hung up: the session ends here as it would at a key wait.
    if (n == kReadEnd) {
        leave_terminal();
        finish(0, true);
    }
}

void con_exit_lingering(int status) {
    Console& c = con();
    if (c.term.out_tty || c.linger_ms <= 0) con_exit(status);
    send_last_screen();
    // A key typed from now on ends the wait (any byte of one), as does a
    // hang-up; keys typed ahead before the screen went out do not.
    c.input = Typeahead{};
    c.ready.clear();
    const int64_t until = term_now_ms() + c.linger_ms;
    for (int64_t left; typeahead_empty(c.input) && (left = until - term_now_ms()) > 0;) {
        const long n = read_input(static_cast<int>(left));
        if (n == kReadEnd) break;  // a signal (the time limit's alarm) waits on
    }
    term_restore(c.term);
    finish(status, false);
}

int con_wait_key() {
    const int key = con_read_key();
    if (key == 0) con_read_key();
    return key;
}

// ---- the text path --------------------------------------------------------

void con_ansi_begin() {
    con().text = AnsiInterpreter{};
}

void con_ansi_write(std::string_view bytes) {
    ansi_write(con().text, con().screen, bytes);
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
