#include "call/call_loop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "fake_boards.h"
#include "fixtures.h"
#include "telnet_bytes.h"

using namespace std::string_literals;

namespace {

// How long a test waits for what must come; only a fault takes this long.
constexpr auto kPatience = std::chrono::seconds(30);

bool contains(const std::string& s, std::string_view part) {
    return s.find(part) != std::string::npos;
}

// Waits until `done` holds, asking again and again; false when it never did.
bool eventually(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Sends all of `bytes` on a blocking socket; false once the call is gone.
bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// A board of the test's own on 127.0.0.1: it takes one call and runs
// `script` on it in a thread of its own, then hangs up. What the caller
// sent is kept in `heard`, as the script reads it with hear().
struct ScriptedBoard {
    int listener = -1;
    int port = 0;
    int fd = -1;
    std::thread thread;
    std::mutex lock;
    std::string heard_bytes;
    std::atomic<bool> closed{false};  ///< the caller hung up

    explicit ScriptedBoard(std::function<void(ScriptedBoard&)> script) {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(listener, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(listener, 1) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            ADD_FAILURE() << "no board socket: " << std::strerror(errno);
            return;
        }
        port = ntohs(a.sin_port);
        thread = std::thread([this, script] {
            pollfd p{listener, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(kPatience.count() * 1000)) != 1) return;
            fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            script(*this);
            close(fd);
        });
    }
    ~ScriptedBoard() {
        if (thread.joinable()) thread.join();
        if (listener >= 0) close(listener);
    }
    ScriptedBoard(const ScriptedBoard&) = delete;
    ScriptedBoard& operator=(const ScriptedBoard&) = delete;

    // Reads what comes until `enough` holds of all heard so far, or the
    // caller hangs up; true when it held.
    bool hear(const std::function<bool(const std::string&)>& enough) {
        char buf[4096];
        for (;;) {
            {
                std::lock_guard<std::mutex> hold(lock);
                if (enough(heard_bytes)) return true;
            }
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(kPatience.count() * 1000)) != 1) return false;
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) {
                closed = true;
                return false;
            }
            std::lock_guard<std::mutex> hold(lock);
            heard_bytes.append(buf, static_cast<size_t>(n));
        }
    }
    // Reads until the caller hangs up.
    void hear_until_closed() {
        hear([](const std::string&) { return false; });
    }
    std::string heard() {
        std::lock_guard<std::mutex> hold(lock);
        return heard_bytes;
    }
};

// Runs `watch` beside the call, joined however the test ends.
struct Beside {
    std::thread thread;
    explicit Beside(std::function<void()> watch) : thread(std::move(watch)) {}
    ~Beside() { thread.join(); }
    Beside(const Beside&) = delete;
    Beside& operator=(const Beside&) = delete;
};

// Once the terminal has been sent `text`, the user types `keys`.
std::function<void()> when_shown(std::string text, std::string keys) {
    return [text = std::move(text), keys = std::move(keys)] {
        if (eventually([&] { return contains(console_output(), text); }))
            push_more(keys);
        else
            ADD_FAILURE() << "never shown: " << text;
    };
}

CallPlan plan_for(int port, BoardKind kind = BoardKind::kTelnet, TelnetClientAnswers answers = {}) {
    CallPlan plan;
    plan.host = "127.0.0.1";
    plan.port = port;
    plan.kind = kind;
    plan.answers = std::move(answers);
    return plan;
}

CallResult call(const CallPlan& plan) {
    CallResult result;
    call_loop_run(plan, result);
    return result;
}

// The output from `from` on, with the telnet server's doubling of 255
// undone where the console is one.
std::string output_since(size_t from) {
    return console_output().substr(from);
}

}  // namespace

// A telnet board asks the terminal's type and size and draws in CP437;
// the user types. The board hears the user's type and window and the keys
// (Enter as CR NUL, a 255 doubled), the user's terminal gets the board's
// box drawing as its charset shows it and none of the board's telnet; the
// caller's own telnet session, where the console is a telnet server, is
// the console's: the caller's commands are answered there and never reach
// the board. The board hanging up ends the call.
TEST(CallLoop, ATelnetBoardHearsTheUsersTerminalAndTheUserSeesTheBoard) {
    const struct {
        const char* note;
        Charset charset;
        bool server;  // the console is the caller's telnet server
        std::string type;
        std::string key_255;  // how the user's terminal sends CP437's 255
        std::string shown;    // what the terminal gets for the board's ╔═╗ and 255
    } rows[] = {
        {"UTF-8, a door", Charset::kUtf8, false, "xterm-256color", "\xc2\xa0", "╔═╗\xc2\xa0"},
        {"CP437, a door", Charset::kCp437, false, "ANSI", "\xff\xff", "\xc9\xcd\xbb\xff"},
        {"UTF-8, --telnet", Charset::kUtf8, true, "xterm", "\xc2\xa0", "╔═╗\xc2\xa0"},
        {"CP437, --telnet", Charset::kCp437, true, "ANSI", "\xff\xff", "\xc9\xcd\xbb\xff\xff"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        fresh_program();
        test_console_start(r.charset);
        if (r.server) telnet_open(g_console.telnet, TelnetRole::kServer);
        const std::string want_keys = "x\r\0\xff\xff"s;
        ScriptedBoard board([&](ScriptedBoard& b) {
            send_all(b.fd, cmd(DO, TTYPE) + cmd(DO, NAWS) +
                               std::string{IAC, SB, TTYPE, SEND, IAC, SE} +
                               "\xc9\xcd\xbb\xff\xff\r\n");
            b.hear([&](const std::string& h) {
                return contains(h, want_keys) && contains(h, "\xf0");
            });
        });
        const size_t before = console_output().size();
        push_bytes("x\r" + r.key_255 + cmd(DO, STATUS), false);
        const CallResult result =
            call(plan_for(board.port, BoardKind::kTelnet, TelnetClientAnswers{r.type, 100, 30}));
        EXPECT_EQ(result.how, CallEnd::kBoardHungUp);
        EXPECT_TRUE(result.connected);
        const std::string heard = board.heard();
        EXPECT_TRUE(contains(heard, want_keys)) << heard;
        EXPECT_TRUE(contains(heard, cmd(WILL, TTYPE) + cmd(WILL, NAWS) + naws(100, 30)));
        EXPECT_TRUE(contains(heard, std::string{IAC, SB, TTYPE, IS} + r.type + IAC + SE));
        EXPECT_FALSE(contains(heard, std::string(1, STATUS)))
            << "the caller's telnet reached the board";
        EXPECT_EQ(result.to_board, heard.size());
        const std::string shown = output_since(before);
        EXPECT_TRUE(contains(shown, r.shown)) << shown;
        EXPECT_FALSE(contains(shown, cmd(DO, TTYPE))) << "the board's telnet reached the terminal";
        EXPECT_EQ(contains(shown, "\xff\xfc\x05"), r.server) << "STATUS refused to the caller";
    }
}

// RLogin: the handshake first; the board's screen without its NUL; Ctrl+]
// then H hangs up. Raw: bytes as they are both ways.
TEST(CallLoop, RloginAndRawBoards) {
    fresh_program();
    test_console_start(Charset::kUtf8);
    std::vector<FakeBoard> boards{{FakeBehaviour::kRlogin, "127.0.0.1", 0}};
    std::string problem;
    const FakeFarmHandle farm = fake_farm_start(boards, 1, {}, problem);
    ASSERT_TRUE(farm) << problem;
    push_bytes("", false);
    {
        const Beside user(when_shown("Welcome to RLogin Row BBS", "\x1dh"));
        const CallResult r = call(
            plan_for(boards[0].port, BoardKind::kRLogin, TelnetClientAnswers{"xterm", 80, 25}));
        EXPECT_EQ(r.how, CallEnd::kHungUp);
    }
    EXPECT_FALSE(contains(console_output(), "\0Welcome"s));
    EXPECT_EQ(fake_farm_stats(*farm).received_by_board[0],
              "\0dialboard\0dialboard\0xterm/38400\0"s);

    ScriptedBoard raw([](ScriptedBoard& b) {
        send_all(b.fd, "\xff\x01raw\r\n");
        b.hear([](const std::string& h) { return contains(h, "a\r\xff"); });
    });
    push_bytes("a\r\xc2\xa0", false);  // CP437's 255 from a UTF-8 terminal
    const size_t before = console_output().size();
    EXPECT_EQ(call(plan_for(raw.port, BoardKind::kRaw)).how, CallEnd::kBoardHungUp);
    EXPECT_EQ(raw.heard(), "a\r\xff");
    EXPECT_TRUE(contains(output_since(before), "\xc2\xa0\x01raw\r\n")) << output_since(before);
}

// A board that floods is read no faster than the terminal takes its bytes:
// while the terminal is held back the board is not read at all, and the
// user's Ctrl+] H still hangs up on the board at once. Held at most: one
// read's worth.
TEST(CallLoop, AFloodIsReadNoFasterThanTheTerminalTakesIt) {
    fresh_program();
    test_console_start(Charset::kUtf8);
    ScriptedBoard flood([](ScriptedBoard& b) {
        std::string text;
        while (text.size() < (64u << 10)) text += "Flood BBS says hello again and again.\r\n";
        while (send_all(b.fd, text)) {
        }
        b.closed = true;
    });
    push_bytes("", false);
    const CallPlan plan = plan_for(flood.port);
    std::atomic<bool> ended{false};
    CallResult r;
    {
        const Beside user([&] {
            // A megabyte through, then the terminal falls behind until the
            // console's output is full; then Ctrl+] H, the terminal still held.
            if (!eventually([] { return console_output().size() > (1u << 20); }))
                ADD_FAILURE() << "the flood never came through";
            hold_output(true);
            if (!eventually(output_full)) ADD_FAILURE() << "the output never filled";
            push_more("\x1dh");
            if (!eventually([&] { return flood.closed.load(); }))
                ADD_FAILURE() << "the board was not hung up on while the terminal was held";
            hold_output(false);
        });
        call_loop_run(plan, r);
        ended = true;
    }
    EXPECT_EQ(r.how, CallEnd::kHungUp);
    EXPECT_GT(r.from_board, 1u << 20);
    EXPECT_LE(r.most_held, 3 * plan.limits.call_read_max);
}

// A storm of telnet commands is answered and never shown; a board that
// does not read its answers is no longer read once they reach the limit,
// so that they stay within it, and Ctrl+] H still hangs up.
TEST(CallLoop, ATelnetStormIsNeverShownAndHoldsLittle) {
    for (const bool board_reads : {true, false}) {
        SCOPED_TRACE(board_reads ? "the board reads its answers" : "the board never reads");
        fresh_program();
        test_console_start(Charset::kUtf8);
        push_bytes("", false);
        ScriptedBoard storm([&](ScriptedBoard& b) {
            std::string commands;
            for (unsigned i = 0; commands.size() < (64u << 10); i++)
                commands += {IAC, (i & 1) ? WILL : DO, static_cast<char>(i % 250)};
            // One that never reads takes little, and sends until it can no more.
            const int small = 4096;
            if (!board_reads) setsockopt(b.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
            const size_t cap = board_reads ? (1u << 20) : (256u << 20);
            fcntl(b.fd, F_SETFL, O_NONBLOCK);
            std::string pending;
            size_t sent = 0;
            for (;;) {
                if (pending.empty() && sent < cap) pending = commands;
                if (pending.empty()) break;
                pollfd p{b.fd, static_cast<short>(POLLOUT | (board_reads ? POLLIN : 0)), 0};
                // Past a moment with no room, the caller no longer reads.
                if (poll(&p, 1, 500) == 0) break;
                if (p.revents & POLLIN) {
                    char buf[65536];
                    if (recv(b.fd, buf, sizeof buf, 0) <= 0) return;
                }
                if (p.revents & POLLOUT) {
                    const ssize_t n = send(b.fd, pending.data(), pending.size(), MSG_NOSIGNAL);
                    if (n < 0 && errno != EAGAIN) return;
                    if (n > 0) {
                        pending.erase(0, static_cast<size_t>(n));
                        sent += static_cast<size_t>(n);
                    }
                }
            }
            fcntl(b.fd, F_SETFL, 0);
            if (!board_reads && sent >= cap) ADD_FAILURE() << "the storm was never held back";
            if (board_reads) {
                send_all(b.fd, "after the storm\r\n");
                if (!eventually([] { return contains(console_output(), "after the storm"); }))
                    ADD_FAILURE() << "what came after the storm never showed";
            }
            push_more("\x1dh");
            b.hear_until_closed();
        });
        const size_t before = console_output().size();
        const CallResult r = call(plan_for(storm.port));
        EXPECT_EQ(r.how, CallEnd::kHungUp);
        const std::string shown = output_since(before);
        EXPECT_FALSE(contains(shown, "\xff")) << "telnet reached the terminal";
        if (board_reads) {
            EXPECT_TRUE(contains(shown, "after the storm"));
        }
        // Past the limit, one read's answers: three bytes for each three.
        const NetLimits limits;
        EXPECT_LE(r.most_held, limits.call_send_max + limits.call_read_max);
    }
}

// While connecting: Esc gives up at once, long before the limit; without
// it the limit ends the call; a port that nobody listens on and a name
// with no address are each their own failure.
TEST(CallLoop, ConnectingGivesUpOnEscAndTellsFailuresApart) {
    std::vector<FakeBoard> boards{{FakeBehaviour::kBacklogFull, "127.0.0.1", 0},
                                  {FakeBehaviour::kRefuses, "127.0.0.2", 0}};
    std::string problem;
    const FakeFarmHandle farm = fake_farm_start(boards, 1, {"slow.farm.test="}, problem);
    ASSERT_TRUE(farm) << problem;
    const std::string dns = "127.0.0.1:" + std::to_string(fake_farm_dns_port(*farm));
    const NetLimits quick = net_limits_scaled(kNetLimits, 0.02);
    const struct {
        const char* note;
        std::string host;
        int port;
        std::string keys;
        NetLimits limits;
        CallEnd want;
    } rows[] = {
        {"a silent address, Esc", "127.0.0.1", boards[0].port, "\x1b", kNetLimits,
         CallEnd::kGaveUp},
        {"an arrow key is no Esc", "127.0.0.1", boards[0].port, "\x1b[A", quick,
         CallEnd::kNoAnswer},
        {"a silent address", "127.0.0.1", boards[0].port, "", quick, CallEnd::kNoAnswer},
        {"a closed port", "127.0.0.2", boards[1].port, "", kNetLimits, CallEnd::kRefused},
        {"no such name", "gone.farm.test", 23, "", kNetLimits, CallEnd::kNoHost},
        {"a name never answered", "slow.farm.test", 23, "", quick, CallEnd::kNoAnswer},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        fresh_program();
        test_console_start(Charset::kUtf8);
        push_bytes(r.keys, false);
        CallPlan plan = plan_for(r.port);
        plan.host = r.host;
        plan.limits = r.limits;
        plan.dns_servers = dns;
        const CallResult result = call(plan);
        EXPECT_EQ(result.how, r.want);
        EXPECT_FALSE(result.connected);
        EXPECT_EQ(result.to_board, 0u);
    }
}

// Ctrl+] opens the menu on the last row, with a door caller's minutes
// left; a key it does not know does nothing; R goes back to the call, the
// board's last row given back; H hangs up. No key of the menu's reaches
// the board.
TEST(CallLoop, TheMenuHangsUpOrGoesBack) {
    fresh_program();
    test_console_start(Charset::kUtf8);
    time_limit_grant(30, 60);
    time_limit_begin();
    std::atomic<bool> heard_go{false};
    ScriptedBoard board([&](ScriptedBoard& b) {
        send_all(b.fd, "\x1b[2J\x1b[25;1HBottom row\x1b[1;1HTop");
        b.hear([](const std::string& h) { return contains(h, "go"); });
        heard_go = true;
        b.hear_until_closed();
    });
    push_bytes("", false);
    size_t menu_at = 0;
    CallResult r;
    {
        const Beside user([&] {
            auto shown_after = [](size_t from, std::string_view text) {
                return eventually(
                    [&] { return console_output().find(text, from) != std::string::npos; });
            };
            if (!shown_after(0, "Top")) return ADD_FAILURE() << "no screen";
            push_more("\x1d");
            if (!shown_after(0, "30 minutes left")) return ADD_FAILURE() << "no menu";
            menu_at = console_output().find("Call menu");
            push_more("xr");
            if (!shown_after(menu_at, "Bottom row"))
                return ADD_FAILURE() << "the row not given back";
            push_more("go");
            if (!eventually([&] { return heard_go.load(); }))
                return ADD_FAILURE() << "go not heard";
            const size_t second = console_output().size();
            push_more("\x1d");
            if (!shown_after(second, "Call menu")) return ADD_FAILURE() << "no second menu";
            push_more("h");
        });
        call_loop_run(plan_for(board.port), r);
    }
    EXPECT_EQ(r.how, CallEnd::kHungUp);
    EXPECT_EQ(board.heard(), "go");
}

// A door caller's time runs out in a call: a warning two minutes before,
// then the session ends as time up, the call with it; while the board is
// still being called, the end comes all the same.
TEST(CallLoop, TheCallersTimeEndsTheCall) {
    std::vector<FakeBoard> boards{{FakeBehaviour::kSilent, "127.0.0.1", 0},
                                  {FakeBehaviour::kBacklogFull, "127.0.0.2", 0}};
    std::string problem;
    const FakeFarmHandle farm = fake_farm_start(boards, 1, {}, problem);
    ASSERT_TRUE(farm) << problem;
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "in the call" : "while calling");
        fresh_program();
        test_console_start(Charset::kUtf8);
        time_limit_grant(3, 0.1);  // minutes of a tenth of a second
        time_limit_begin();
        push_bytes("", false);
        const FakeBoard& board = boards[answers ? 0 : 1];
        CallPlan plan = plan_for(board.port);
        plan.host = board.address;
        CallResult r;
        try {
            call_loop_run(plan, r);
            ADD_FAILURE() << "the call outlived the caller's time";
        } catch (const ConsoleEnd& e) {
            EXPECT_EQ(e.cause, EndCause::kTimeUp);
        }
        EXPECT_EQ(r.connected, answers);
        EXPECT_EQ(contains(console_output(), "2 minutes left in this session"), answers);
    }
}

// Idle: silence both ways ends the session as idle does; the board's
// bytes count as activity, however long the call.
TEST(CallLoop, SilenceEitherWayIsIdleAndBytesAreNot) {
    std::vector<FakeBoard> boards{{FakeBehaviour::kSilent, "127.0.0.1", 0},
                                  {FakeBehaviour::kDrips, "127.0.0.2", 0}};
    std::string problem;
    const FakeFarmHandle farm = fake_farm_start(boards, 0.05, {}, problem);  // a drip each 50 ms
    ASSERT_TRUE(farm) << problem;

    fresh_program();
    test_console_start(Charset::kUtf8);
    g_console.idle_ms = 100;
    push_bytes("", false);
    CallResult r;
    try {
        call_loop_run(plan_for(boards[0].port), r);
        ADD_FAILURE() << "a silent call outlived the idle time";
    } catch (const ConsoleEnd& e) {
        EXPECT_EQ(e.cause, EndCause::kIdle);
    }

    fresh_program();
    test_console_start(Charset::kUtf8);
    g_console.idle_ms = 500;  // with its answer's time, a second of silence
    push_bytes("", false);
    const size_t before = console_output().size();
    {
        // Three seconds of drips, then hang up.
        const Beside user([&] {
            if (eventually([&] { return console_output().size() - before >= 60; }))
                push_more("\x1dh");
        });
        CallPlan plan = plan_for(boards[1].port);
        plan.host = boards[1].address;
        call_loop_run(plan, r);
    }
    EXPECT_EQ(r.how, CallEnd::kHungUp);
}

// A caller who hangs up during a call ends the session as at any key
// wait; the keys typed before it still reach the board.
TEST(CallLoop, TheCallerHangingUpEndsTheSession) {
    fresh_program();
    test_console_start(Charset::kUtf8);
    ScriptedBoard board([](ScriptedBoard& b) { b.hear_until_closed(); });
    push_bytes("bye");
    CallResult r;
    try {
        call_loop_run(plan_for(board.port), r);
        ADD_FAILURE() << "the call outlived the caller";
    } catch (const ConsoleEnd& e) {
        EXPECT_EQ(e.cause, EndCause::kHangUp);
    }
    EXPECT_TRUE(r.connected);
    board.thread.join();
    EXPECT_EQ(board.heard(), "bye");
}
