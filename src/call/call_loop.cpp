#include "call/call_loop.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "call/call_link.h"
#include "console/console.h"
#include "console/keys.h"
#include "door/time_limit.h"
#include "net/event_loop.h"
#include "net/lookup.h"

namespace {

constexpr char kEsc = 0x1B;

/// Bytes typed while the board is not yet there, kept for it; the rest of
/// a flood is dropped.
constexpr size_t kTypedMax = 4096;

/// How often a terminal that takes nothing is looked at again.
constexpr int kStallLookMs = 1000;

int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               EventClock::now().time_since_epoch())
        .count();
}

enum class Phase { kConnecting, kTalking, kMenu, kWarning, kDone };

// The line handed over for as long as the call lives; taken back however
// it ends, a ConsoleEnd unwinding included (taking it back sends nothing).
struct LineGiven {
    bool drawn = false;  ///< the board may have sent the terminal something
    LineGiven() { con_line_give(); }
    ~LineGiven() { con_line_take_back(drawn); }
    LineGiven(const LineGiven&) = delete;
    LineGiven& operator=(const LineGiven&) = delete;
};

struct Socket {
    int fd = -1;
    Socket() = default;
    ~Socket() { reset(); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    void reset() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
};

CallEnd end_of_errno(int err) {
    switch (err) {
        case ECONNREFUSED: return CallEnd::kRefused;
        case ETIMEDOUT: return CallEnd::kNoAnswer;
        default: return CallEnd::kFailed;
    }
}

struct Call {
    const CallPlan& plan;
    CallResult& result;
    LineGiven line;
    EventLoop loop;  // before the resolver, which is closed on it
    ResolverHandle resolver;
    Socket board;
    bool board_watched = false;
    Phase phase = Phase::kConnecting;

    const int user_in = con_line_fd();
    const int user_out = con_line_out_fd();
    bool user_out_watched = false;

    std::vector<NetAddress> addresses;
    size_t next_address = 0;
    uint64_t lookup = 0;
    uint64_t deadline_timer = 0, escape_timer = 0, idle_timer = 0, time_timer = 0,
             warning_timer = 0, stall_timer = 0;
    CallEnd connect_failure = CallEnd::kFailed;
    std::string failure_detail;

    std::string typed;    ///< the user's bytes while connecting, for the board
    bool escape = false;  ///< a lone Esc, waiting to see whether a sequence follows
    CallLink link;
    std::string to_board;  ///< wire bytes waiting for the board
    std::string read_buf;
    std::string menu_keys;  ///< the user's bytes in the menu not yet whole keys
    KeyDecoder menu_decoder;
    const int idle_ms;
    const int escape_wait_ms;
    int64_t last_activity = now_ms();
    bool warned = false;
    bool notice_shown = false;  ///< the menu's or the warning's row is on the terminal

    Call(const CallPlan& p, CallResult& r)
        : plan(p),
          result(r),
          idle_ms(con_terminal().idle_ms),
          escape_wait_ms(con_terminal().caller_link ? kCallEscapeWaitCallerMs : kCallEscapeWaitMs) {
        result = CallResult{};
        menu_decoder.cp437_input = con_terminal().charset == Charset::kCp437;
    }

    // ---- watches --------------------------------------------------------

    void set_watch(int fd, unsigned events, bool& watched, EventHandler handler) {
        if (events == 0) {
            if (watched) event_loop_unwatch(loop, fd);
            watched = false;
        } else if (watched) {
            event_loop_change(loop, fd, events);
        } else {
            event_loop_watch(loop, fd, events, std::move(handler));
            watched = true;
        }
    }

    // The board is read only while the user's terminal has taken all it was
    // sent, the call is not held back (the menu, the warning) and what waits
    // for the board is within its limit.
    bool board_readable() const {
        return phase == Phase::kTalking && con_line_pending() == 0 &&
               to_board.size() < plan.limits.call_send_max;
    }

    // What each descriptor is watched for now.
    void update_watches() {
        if (board.fd >= 0 && phase != Phase::kConnecting && phase != Phase::kDone) {
            unsigned events = to_board.empty() ? 0u : kEventWrite;
            if (board_readable()) events |= kEventRead;
            set_watch(board.fd, events, board_watched,
                      [this](int, unsigned ready) { board_ready(ready); });
        }
        const bool waiting = con_line_pending() > 0;
        // A terminal that takes nothing is looked at now and then, so that
        // one gone for the write wait is let go.
        if (waiting && stall_timer == 0)
            stall_timer = event_loop_after(loop, kStallLookMs, [this] {
                stall_timer = 0;
                con_line_flush();
                if (phase != Phase::kDone) update_watches();
            });
        const unsigned want_out = waiting ? kEventWrite : 0u;
        if (user_in == user_out) {
            event_loop_change(loop, user_in, kEventRead | want_out);
        } else {
            set_watch(user_out, want_out, user_out_watched,
                      [this](int, unsigned ready) { user_writable(ready); });
        }
    }

    void watch_user() {
        event_loop_watch(loop, user_in, kEventRead, [this](int, unsigned ready) {
            if (ready & kEventRead) user_readable();
            if (phase != Phase::kDone && (ready & kEventWrite)) user_writable(ready);
        });
        if (const int wake = con_line_wake_fd(); wake >= 0)
            event_loop_watch(loop, wake, kEventRead, [this](int, unsigned) { user_readable(); });
    }

    // ---- the end ----------------------------------------------------------

    void finish(CallEnd how, std::string detail = "") {
        if (phase == Phase::kDone) return;
        phase = Phase::kDone;
        result.how = how;
        result.detail = std::move(detail);
        if (board.fd >= 0 && !to_board.empty()) send_to_board();  // what the user typed last
        if (board_watched) event_loop_unwatch(loop, board.fd);
        board_watched = false;
        board.reset();
        if (resolver) lookup_cancel(*resolver, lookup);
        for (uint64_t* t : {&deadline_timer, &escape_timer, &idle_timer, &time_timer,
                            &warning_timer, &stall_timer})
            event_loop_cancel(loop, *t);
    }

    // ---- connecting ---------------------------------------------------------

    void start() {
        watch_user();
        watch_time_while_connecting();
        deadline_timer = event_loop_after(loop, plan.limits.call_connect_ms, [this] {
            deadline_timer = 0;
            finish(CallEnd::kNoAnswer);
        });
        NetAddress numeric;
        if (lookup_numeric(plan.host, static_cast<int>(plan.port), numeric)) {
            addresses.push_back(numeric);
            connect_next();
            return;
        }
        std::string problem;
        resolver = lookup_open(loop, plan.limits.call_connect_ms, plan.dns_servers, problem);
        if (!resolver) return finish(CallEnd::kFailed, problem);
        lookup = lookup_start(*resolver, plan.host, static_cast<int>(plan.port),
                              plan.limits.call_connect_ms,
                              [this](LookupStatus s, std::vector<NetAddress> found) {
                                  lookup = 0;
                                  looked_up(s, std::move(found));
                              });
    }

    void looked_up(LookupStatus s, std::vector<NetAddress> found) {
        if (s == LookupStatus::kTimeout) return finish(CallEnd::kNoAnswer);
        if (s != LookupStatus::kFound) return finish(CallEnd::kNoHost);
        addresses = std::move(found);
        connect_next();
    }

    // Tries the next address the lookup gave; past the last, the call
    // failed as its last address did.
    void connect_next() {
        while (next_address < addresses.size()) {
            const NetAddress& a = addresses[next_address++];
            board.fd = socket(a.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (board.fd < 0) {
                connect_failure = end_of_errno(errno);
                failure_detail = std::strerror(errno);
                continue;
            }
            // Keys go out as they are typed, never held for a fuller packet.
            const int on = 1;
            setsockopt(board.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            if (connect(board.fd, reinterpret_cast<const sockaddr*>(&a.storage), a.length) == 0 ||
                errno == EINPROGRESS) {
                event_loop_watch(loop, board.fd, kEventWrite,
                                 [this](int, unsigned) { connect_done(); });
                board_watched = true;
                return;
            }
            connect_failure = end_of_errno(errno);
            failure_detail = std::strerror(errno);
            board.reset();
        }
        finish(connect_failure, failure_detail);
    }

    void connect_done() {
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(board.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        if (err != 0) {
            connect_failure = end_of_errno(err);
            failure_detail = std::strerror(err);
            event_loop_unwatch(loop, board.fd);
            board_watched = false;
            board.reset();
            return connect_next();
        }
        event_loop_cancel(loop, deadline_timer);
        event_loop_cancel(loop, escape_timer);
        event_loop_cancel(loop, time_timer);
        result.connected = true;
        line.drawn = true;
        phase = Phase::kTalking;
        const ConsoleTerminal t = con_terminal();
        to_board += call_link_open(link, plan.kind, t.charset, plan.answers);
        // The watch is the board's reading one from now on.
        event_loop_unwatch(loop, board.fd);
        board_watched = false;
        arm_idle();
        check_time();
        std::string typed_ahead = std::move(typed);
        if (escape) typed_ahead += kEsc;
        escape = false;
        talk(typed_ahead);
        send_to_board();
        update_watches();
    }

    // The user's bytes before the board is there: a lone Esc gives up,
    // anything else is kept for the board.
    void connecting_bytes(std::string_view bytes) {
        for (const char c : bytes) {
            if (escape) {
                escape = false;
                event_loop_cancel(loop, escape_timer);
                if (c != '[' && c != 'O') return finish(CallEnd::kGaveUp);
                keep_typed(kEsc);
            }
            if (c == kEsc)
                escape = true;
            else
                keep_typed(c);
        }
        if (escape && escape_timer == 0)
            escape_timer = event_loop_after(loop, escape_wait_ms, [this] {
                escape_timer = 0;
                finish(CallEnd::kGaveUp);
            });
    }

    void keep_typed(char c) {
        if (typed.size() < kTypedMax) typed += c;
    }

    // ---- talking --------------------------------------------------------------

    void activity() { last_activity = now_ms(); }

    void hold(size_t bytes) { result.most_held = std::max(result.most_held, bytes); }

    // The user's keys for the board: kept whole, or dropped whole when what
    // waits for a board that does not read is at its limit.
    void queue_keys(const std::string& bytes) {
        if (to_board.size() + bytes.size() > plan.limits.call_send_max) return;
        queue_for_board(bytes);
    }

    // Bytes for the board. Telnet's answers always wait their turn: the
    // board is not read once what waits is at its limit, so they are at
    // most one read's worth past it.
    void queue_for_board(const std::string& bytes) {
        to_board += bytes;
        hold(to_board.size());
    }

    void talk(std::string_view bytes) {
        while (!bytes.empty() && phase == Phase::kTalking) {
            const CallFromUser u = call_link_from_user(link, bytes);
            queue_keys(u.to_board);
            bytes.remove_prefix(u.used);
            if (u.menu) open_menu();
        }
        if (phase != Phase::kMenu) return;
        // Keys typed with the Ctrl+] act first: Ctrl+] H hangs up at once,
        // even while the terminal is still taking the board's last bytes.
        menu_bytes(bytes);
        if (phase == Phase::kMenu && !notice_shown) show_menu();
    }

    void send_to_board() {
        while (!to_board.empty()) {
            const ssize_t n =
                send(board.fd, to_board.data(), to_board.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                to_board.erase(0, static_cast<size_t>(n));
                result.to_board += static_cast<uint64_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            // The board is gone; its reading side says so in a moment.
            to_board.clear();
            return;
        }
    }

    void board_ready(unsigned ready) {
        if (ready & kEventWrite) send_to_board();
        if (phase == Phase::kDone) return;
        // A reset while the board is held back is found when reading resumes.
        if ((ready & kEventRead) && board_readable()) read_board();
        if (phase != Phase::kDone) update_watches();
    }

    void read_board() {
        read_buf.resize(plan.limits.call_read_max);
        const ssize_t n = recv(board.fd, read_buf.data(), read_buf.size(), 0);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        if (n <= 0) return finish(CallEnd::kBoardHungUp);
        activity();
        CallFromBoard b =
            call_link_from_board(link, std::string_view(read_buf.data(), static_cast<size_t>(n)));
        result.from_board = link.from_board;
        queue_for_board(b.to_board);
        send_to_board();
        // The next read waits until the terminal has taken all of it.
        if (!b.to_user.empty()) con_line_send_some(b.to_user);
        hold(con_line_pending());
        if (b.broken) finish(CallEnd::kBroken);
    }

    void user_writable(unsigned ready) {
        // A caller gone from the output: the console's read says so.
        if (ready & kEventError) return user_readable();
        con_line_flush();
        update_watches();
    }

    void user_readable() {
        const std::string bytes = con_line_take();
        if (!bytes.empty()) activity();
        follow_window();
        switch (phase) {
            case Phase::kConnecting: connecting_bytes(bytes); break;
            case Phase::kTalking: talk(bytes); break;
            case Phase::kMenu: menu_bytes(bytes); break;
            case Phase::kWarning:
                if (bytes.empty()) break;
                close_notice();
                talk(bytes);
                break;
            case Phase::kDone: break;
        }
        if (phase == Phase::kDone) return;
        if (board.fd >= 0 && phase != Phase::kConnecting) send_to_board();
        update_watches();
    }

    // A window of a new size is told to the board (telnet's NAWS).
    void follow_window() {
        if (phase == Phase::kConnecting || phase == Phase::kDone) return;
        const ConsoleTerminal t = con_terminal();
        if (t.cols == link.cols && t.rows == link.rows) return;
        queue_for_board(call_link_resize(link, t.cols, t.rows));
    }

    // ---- the menu and the warning ---------------------------------------------

    void open_menu() {
        phase = Phase::kMenu;
        menu_keys.clear();
        menu_decoder.after_cr = false;
    }

    void show_menu() {
        std::string text = "Call menu:  H hangs up   R or Esc goes back to the call";
        if (const int minutes = time_limit_left(); minutes >= 0)
            text +=
                "   " + std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes") + " left";
        show_notice(text);
    }

    // The row goes after what the terminal has still to take of the board's.
    void show_notice(const std::string& text) {
        con_line_send_some(call_link_notice(link, text));
        notice_shown = true;
    }

    void close_notice() {
        event_loop_cancel(loop, warning_timer);
        event_loop_cancel(loop, escape_timer);
        if (notice_shown) con_line_send_some(call_link_give_back(link));
        notice_shown = false;
        phase = Phase::kTalking;
    }

    // Keys in the menu: H hangs up, R or Esc goes back to the call (the
    // bytes after it going on to the board); the rest do nothing.
    void menu_bytes(std::string_view bytes) {
        menu_keys += bytes;
        menu_keys_decode(true);
    }

    void menu_keys_decode(bool more_may_come) {
        event_loop_cancel(loop, escape_timer);
        while (phase == Phase::kMenu && !menu_keys.empty()) {
            const KeyResult k =
                key_decode(menu_decoder, reinterpret_cast<const uint8_t*>(menu_keys.data()),
                           menu_keys.size(), more_may_come);
            if (k.status == KeyStatus::kNeedMore) {
                // A lone Esc, or the start of a key's sequence.
                escape_timer = event_loop_after(loop, escape_wait_ms, [this] {
                    escape_timer = 0;
                    menu_keys_decode(false);
                    if (phase != Phase::kDone) update_watches();
                });
                return;
            }
            const std::string rest = menu_keys.substr(k.used);
            menu_keys.clear();
            if (k.status == KeyStatus::kKey && (k.code == 'h' || k.code == 'H'))
                return finish(CallEnd::kHungUp);
            if (k.status == KeyStatus::kKey &&
                (k.code == 'r' || k.code == 'R' || k.code == kKeyEscape)) {
                close_notice();
                talk(rest);
                return;
            }
            menu_keys = rest;
        }
    }

    void open_warning() {
        phase = Phase::kWarning;
        const int minutes = std::max(1, time_limit_left());
        show_notice(std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes") +
                    " left in this session; then the call ends.");
        warning_timer = event_loop_after(loop, kCallWarningMs, [this] {
            warning_timer = 0;
            if (phase != Phase::kWarning) return;
            close_notice();
            update_watches();
        });
    }

    // ---- the session's clocks -------------------------------------------------

    // While connecting, only the end of the caller's time is looked for:
    // the warning waits for the board's screen.
    void watch_time_while_connecting() {
        time_timer = 0;
        const double end_in = time_limit_seconds_until(0);
        if (end_in < 0) return;
        if (end_in <= 0) con_end(EndCause::kTimeUp);
        time_timer =
            event_loop_after(loop, static_cast<int>(std::ceil(std::min(end_in, 3600.0) * 1000)),
                             [this] { watch_time_while_connecting(); });
    }

    // The caller's time: the warning, then the end of the session, whose
    // goodbye the one way out draws.
    void check_time() {
        time_timer = 0;
        const double end_in = time_limit_seconds_until(0);
        if (end_in < 0) return;
        if (end_in <= 0) con_end(EndCause::kTimeUp);
        const double warn_in = time_limit_seconds_until(kCallTimeWarningMinutes);
        if (!warned && warn_in <= 0) {
            warned = true;
            if (phase == Phase::kTalking) open_warning();
        }
        // Looked at again at least hourly: a timer's milliseconds are an int.
        const double next = std::min(warned ? end_in : warn_in, 3600.0);
        time_timer = event_loop_after(loop, static_cast<int>(std::ceil(next * 1000)), [this] {
            check_time();
            if (phase != Phase::kDone) update_watches();
        });
    }

    // Silence both ways for the idle time, and for the minute the idle
    // notice would have given, ends the session as idle would: no notice
    // is drawn over the board's screen.
    void arm_idle() {
        if (idle_ms <= 0) return;
        const int64_t allowed = idle_ms + std::min(idle_ms, kIdleAnswerSeconds * 1000);
        const int64_t left = last_activity + allowed - now_ms();
        if (left <= 0) con_end(EndCause::kIdle);
        idle_timer = event_loop_after(loop, static_cast<int>(left), [this] {
            idle_timer = 0;
            arm_idle();
        });
    }

    void run() {
        start();
        while (phase != Phase::kDone)
            if (!event_loop_step(loop)) finish(CallEnd::kFailed, "nothing to wait for");
        result.from_board = link.from_board;
        // The board's last bytes, before the screen is drawn again.
        con_line_send("");
    }
};

}  // namespace

void call_loop_run(const CallPlan& plan, CallResult& result) {
    Call call(plan, result);
    call.run();
}
