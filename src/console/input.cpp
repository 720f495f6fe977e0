#include "console/input.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/console_state.h"
#include "console/probe.h"

namespace {

// How long a lone Esc waits for the rest of a sequence. A terminal sends a
// key's sequence in one write, so 100 ms is far more than a local or SSH
// terminal needs and still feels instant; a door's telnet or modem link can
// split a sequence across packets, so it gets longer.
constexpr int kEscapeWaitTerminalMs = 100;
constexpr int kEscapeWaitDoorMs = 300;

// Bytes taken from the line in one read: a flood is drained in few calls.
constexpr size_t kReadChunk = 4096;

// Bytes from a telnet session: the caller's data, replies to send, and a
// window size perhaps. The library has returned: ending the session from
// here throws through C++ frames only.
void take_telnet_input(std::string_view bytes) {
    Console& c = g_console;
    TelnetInput in = telnet_receive(c.telnet, bytes);
    typeahead_add(c.input, in.data);
    if (!in.reply.empty() && !term_write(c.term, in.reply) && !c.ending) con_end_hang_up();
    if (in.broken && !c.ending) con_end_hang_up();
    const bool drawing = !c.probing && !c.line_given && !c.ending;
    if (in.resized) {
        c.term.cols = in.cols;
        c.term.rows = in.rows;
        c.size_known = true;
        render_invalidate(c.renderer);
        if (drawing) c.repaint_due = true;
    }
    if (!in.terminal_type.empty() && c.colour_hints.terminal.empty()) {
        c.colour_hints.terminal = in.terminal_type;
        const ColourMode was = c.renderer.colours;
        con_choose_colours();
        if (c.renderer.colours != was && drawing) c.repaint_due = true;
    }
}

}  // namespace

long con_input_read(int timeout_ms) {
    Console& c = g_console;
    uint8_t buf[kReadChunk];
    const int64_t began = term_now_ms();
    const long n = term_read(c.term, buf, sizeof buf, timeout_ms);
    if (n == kReadSignal && term_fatal_signal() != 0 && !c.ending) con_end_hang_up();
    // Until the read returned, nothing came: an unfinished sequence waiting
    // that long past the Esc wait is keys, whatever follows it.
    if (n != kReadEnd)
        typeahead_quiet(c.input, static_cast<int>(term_now_ms() - began),
                        con_input_escape_wait_ms());
    if (n <= 0) return n;
    const std::string_view bytes(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
    if (c.telnet.session)
        take_telnet_input(bytes);
    else
        typeahead_add(c.input, bytes);
    return n;
}

bool con_input_decode(bool final) {
    Console& c = g_console;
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

bool con_input_has_key() {
    return !g_console.ready.empty();
}

int con_input_pop() {
    Console& c = g_console;
    const int key = c.ready.front();
    c.ready.pop_front();
    return key;
}

void con_input_clear() {
    g_console.input = Typeahead{};
    g_console.ready.clear();
}

bool con_input_key_waiting() {
    Console& c = g_console;
    if (c.too_small) return false;
    if (con_input_decode(false)) return true;
    return con_input_read(0) > 0 && con_input_decode(false);
}

int con_input_escape_wait_ms() {
    return g_console.term.in_tty ? kEscapeWaitTerminalMs : kEscapeWaitDoorMs;
}

// ---- the terminal probe -----------------------------------------------------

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
    p.pending += typeahead_take_all(g_console.input);
    scan_pending(p, final);
}

// Marks the probe running for as long as it lives: no frame goes out
// meanwhile, however the probe ends.
struct Probing {
    Probing() { g_console.probing = true; }
    ~Probing() { g_console.probing = false; }
    Probing(const Probing&) = delete;
    Probing& operator=(const Probing&) = delete;
};

}  // namespace

void con_probe(bool naws_may_come) {
    Console& c = g_console;
    const int64_t deadline = term_now_ms() + kProbeWaitMs;
    ProbeInput p;
    // With no telnet to tell the size, it is asked at once, in the same
    // round trip.
    bool asked_size = !c.size_known && !naws_may_come;
    p.wanted = asked_size ? 3 : 2;
    {
        const Probing probing;
        con_send(asked_size ? std::string(kProbeCharset) + std::string(kProbeSize)
                            : std::string(kProbeCharset));
        while (static_cast<int>(p.replies.size()) < p.wanted) {
            const int64_t left = deadline - term_now_ms();
            if (left <= 0) break;
            const int64_t began = term_now_ms();
            const long n = con_input_read(static_cast<int>(left));
            // A hang-up: the key reads see it again, after the keys before it.
            if (n == kReadEnd) break;
            // A sequence left unfinished past the Esc wait is the caller's
            // keys (an ESC [ typed alone), not a start for what comes next.
            p.quiet_ms += static_cast<int>(term_now_ms() - began);
            if (!p.pending.empty() && p.quiet_ms >= con_input_escape_wait_ms()) {
                scan_pending(p, true);
                p.sealed = p.keys.size();
            }
            if (n > 0) p.quiet_ms = 0;
            if (n == kReadSignal) con_take_signals();
            take_replies(p, false);
            // Telnet's NAWS has normally come by the time the terminal
            // answers; where it has not, ask.
            if (p.replies.size() == 2 && !asked_size && !c.size_known) {
                con_send(kProbeSize);
                asked_size = true;
                p.wanted = 3;
            }
        }
        take_replies(p, true);
        c.input = Typeahead{};
        typeahead_add(c.input, p.keys);
        c.input.sealed = std::min(p.sealed, c.input.bytes.size());
    }

    const ProbeFinding found = probe_decide(p.replies, asked_size);
    const Charset charset = found.utf8 ? Charset::kUtf8 : Charset::kCp437;
    c.renderer.charset = charset;
    c.decoder.cp437_input = charset == Charset::kCp437;
    con_choose_colours();
    if (found.cols > 0) {
        c.term.cols = found.cols;
        c.term.rows = found.rows;
        c.size_known = true;
    }
    con_send(probe_erase(found, p.replies));
    render_invalidate(c.renderer);
}
