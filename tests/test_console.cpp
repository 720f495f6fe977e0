/*
 * Plays the terminal for a console running in the same process. One global TestSide holds the
 * test's ends of the sockets, and test_console_start fills it, so that call comes before the
 * others. Keys become terminal bytes, and each push puts them in a new socket that takes over the
 * console's input descriptor. Output is gathered by a reader thread and by console_output itself,
 * both under one lock, and console_terminal decodes it into a screen.
 */
#include "test_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "base/cp437.h"
#include "console/console.h"
#include "console/keys.h"
#include "shell/session_end.h"

namespace {

// The test's side of the console's descriptors.
struct TestSide {
    int in_fd = -1;     // the console's input; its number stays while its socket is replaced
    int in_peer = -1;   // the test's end of it while it is held open
    int out_peer = -1;  // the test's end of the console's output
    int out_fd = -1;    // the console's end
    int err_read = -1;  // the console's standard error, a pipe
    int err_write = -1;
    int stop[2] = {-1, -1};  // wakes the reader to end it
    std::thread reader;
    std::mutex lock;
    std::string output;  // guarded by `lock`
    bool output_ended = false;
    // Gathered over calls, since reading a pipe takes the bytes out of it. The reader thread does
    // not touch it, so it needs no lock.
    std::string errors;
    std::atomic<bool> held{false};  // the terminal takes nothing for now

    ~TestSide() { close_all(); }

    // Ends the reader before closing anything: it polls these descriptors, and a closed number may
    // be given out again. After the join the fields can be cleared without the lock. Calling it
    // twice does no harm, as every descriptor is set to -1.
    void close_all() {
        if (reader.joinable()) {
            const char b = 0;
            [[maybe_unused]] ssize_t n = write(stop[1], &b, 1);
            reader.join();
        }
        for (int* fd :
             {&in_fd, &in_peer, &out_fd, &out_peer, &err_read, &err_write, &stop[0], &stop[1]}) {
            if (*fd >= 0) close(*fd);
            *fd = -1;
        }
        output.clear();
        output_ended = false;
        errors.clear();
        held = false;
    }

    // Takes what output is waiting; the caller holds `lock`.
    void drain() {
        // Leaves the bytes in the socket, so that it fills and the console feels a terminal that
        // has stopped reading.
        if (held) return;
        char buf[65536];
        while (!output_ended) {
            // Must not wait: the test's thread may have taken the bytes that woke the reader, and
            // a blocking call would then sit on the lock.
            const ssize_t n = recv(out_peer, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) {
                output.append(buf, static_cast<size_t>(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                // 0 means the console's end is closed. An empty socket just ends this round, while
                // any other error ends the output for good.
                if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) output_ended = true;
                return;
            }
        }
    }

    void read_output() {
        for (;;) {
            // While the terminal is held, the flag is looked at again
            // every few milliseconds.
            const bool holding = held;
            // poll skips a negative descriptor. Without that, output waiting while the terminal is
            // held would wake the loop at once, over and over. When not held, it sleeps until
            // output or the stop byte comes.
            pollfd fds[2] = {{holding ? -1 : out_peer, POLLIN, 0}, {stop[0], POLLIN, 0}};
            if (poll(fds, 2, holding ? 5 : -1) < 0 && errno != EINTR) return;
            if (fds[1].revents) return;
            std::lock_guard<std::mutex> guard(lock);
            drain();
            if (output_ended) return;
        }
    }
};

TestSide g_side;

// Gives the console a new input: what it had not read of the old one, then
// `bytes`, then the end unless `end_input` is false.
void refill_input(std::string_view bytes, bool end_input) {
    std::string unread;
    char buf[4096];
    for (;;) {
        // Saves what still waits in the old socket, which the replacement would lose. Bytes the
        // console has already read into its own memory are not affected.
        const ssize_t n = recv(g_side.in_fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0) break;
        unread.append(buf, static_cast<size_t>(n));
    }
    unread += bytes;
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0) << std::strerror(errno);
    // Nobody reads while we write, so it must all fit at once.
    fcntl(pair[1], F_SETFL, O_NONBLOCK);
    // All bytes go in before the console can see the new socket. As this end does not block, too
    // long a burst fails the assertion instead of hanging the test.
    std::string_view rest = unread;
    while (!rest.empty()) {
        const ssize_t n = write(pair[1], rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        ASSERT_GT(n, 0) << "more keys than a socket holds";
        rest.remove_prefix(static_cast<size_t>(n));
    }
    if (g_side.in_peer >= 0) close(g_side.in_peer);
    g_side.in_peer = -1;
    // Bytes already written stay readable after the close, so the console gets them first and the
    // end of input afterwards.
    if (end_input)
        close(pair[1]);
    else
        g_side.in_peer = pair[1];
    // Swaps the socket under the same descriptor number, so the console needs no telling. The
    // close-on-exec flag is given again because a duplicate does not inherit it. pair[0] is then a
    // spare and can be closed.
    ASSERT_GE(dup3(pair[0], g_side.in_fd, O_CLOEXEC), 0) << std::strerror(errno);
    close(pair[0]);
}

// The sequence a terminal sends for an extended key, by scan code.
std::string extended_key(int scan) {
    switch (scan) {
        case kScanShiftTab: return "\x1b[Z";
        case kScanHome: return "\x1b[H";
        case kScanUp: return "\x1b[A";
        case kScanPgUp: return "\x1b[5~";
        case kScanLeft: return "\x1b[D";
        case kScanRight: return "\x1b[C";
        case kScanEnd: return "\x1b[F";
        case kScanDown: return "\x1b[B";
        case kScanPgDn: return "\x1b[6~";
        case kScanInsert: return "\x1b[2~";
        case kScanDelete: return "\x1b[3~";
        case kScanF11: return "\x1b[23~";
        case kScanF12: return "\x1b[24~";
        default: break;
    }
    // F1 to F4 have their own form, ESC O and a letter: kScanF1 + 1 gives ESC O Q.
    if (scan >= kScanF1 && scan < kScanF1 + 4) return std::string("\x1bO") + "PQRS"[scan - kScanF1];
    static const char* const kFunctionKeys[] = {"15", "17", "18", "19", "20", "21"};  // F5-F10
    if (scan >= kScanF1 + 4 && scan <= kScanF1 + 9)
        return std::string("\x1b[") + kFunctionKeys[scan - kScanF1 - 4] + "~";
    // Alt+letter: Esc, then the letter.
    static const char kLetters[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
    // The table starts at scan code 16 and its zeros are codes without a letter, which fall
    // through to the failure below. Scan code 30, for example, is index 14, the letter a.
    if (scan >= 16 && scan < 16 + static_cast<int>(sizeof kLetters) - 1 && kLetters[scan - 16])
        return std::string("\x1b") + kLetters[scan - 16];
    ADD_FAILURE() << "no terminal sequence for scan code " << scan;
    return "";
}

}  // namespace

void test_console_start(Charset charset) {
    g_side.close_all();
    int out[2], in[2], err[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, out), 0) << std::strerror(errno);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in), 0) << std::strerror(errno);
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0) << std::strerror(errno);
    ASSERT_EQ(pipe2(g_side.stop, O_CLOEXEC), 0) << std::strerror(errno);
    // With this end closed, a read before the first push meets the end of input, and push_more
    // finds nothing open.
    close(in[1]);  // no keys yet
    g_side.in_fd = in[0];
    g_side.out_fd = out[0];
    g_side.out_peer = out[1];
    g_side.err_read = err[0];
    g_side.err_write = err[1];
    // Lets console_errors stop when the pipe is empty instead of waiting for more.
    fcntl(err[0], F_SETFL, O_NONBLOCK);

    ConsoleOptions options;
    options.in_fd = in[0];
    options.out_fd = out[0];
    options.err_fd = err[1];
    options.charset = charset == Charset::kCp437 ? CharsetChoice::kCp437 : CharsetChoice::kUtf8;
    ASSERT_TRUE(con_start(options)) << std::strerror(errno);
    // Started once the output socket and the stop pipe are in place, since the thread uses both
    // from its first poll.
    g_side.reader = std::thread([] { g_side.read_output(); });
}

// The keys 0, kScanUp, 'a' become ESC [ A and then a. A key no terminal can send fails the test
// but leaves the others in.
std::string key_bytes(const std::vector<int>& keys, bool cp437) {
    std::string bytes;
    for (size_t i = 0; i < keys.size(); i++) {
        const int k = keys[i];
        if (k == 0) {
            if (i + 1 == keys.size()) {
                ADD_FAILURE() << "an extended key without its scan code";
                break;
            }
            // Steps past the scan code as well, so that it is not typed as a key of its own.
            bytes += extended_key(keys[++i]);
        } else if (k == 27) {
            // The length is given because the NUL would otherwise end the string after the Esc.
            bytes += std::string("\x1b\0", 2);
        } else if (k == 127 || k < 0 || k > 255) {
            ADD_FAILURE() << "no terminal sends the key " << k;
        } else if (k < 128) {
            bytes += static_cast<char>(k);
        } else if (!cp437) {
            // Key 130, é in CP437, goes out as the two bytes C3 A9.
            bytes += cp437_utf8(static_cast<uint8_t>(k));
        } else {
            bytes += static_cast<char>(k);
            if (k == 255) bytes += static_cast<char>(k);  // a door's telnet doubles its IAC
        }
    }
    return bytes;
}

void push_keys(const std::vector<int>& keys) {
    // Encodes for the input charset the decoder has at this moment, so a push made before that
    // changes keeps the old encoding.
    push_bytes(key_bytes(keys, g_console.decoder.cp437_input));
}

void push_keys(std::initializer_list<int> keys) {
    push_keys(std::vector<int>(keys));
}

void push_keys(std::string_view keys) {
    std::vector<int> codes;
    // Where char is signed, a byte from 128 up would turn negative and be refused as a key without
    // this cast.
    for (char k : keys) codes.push_back(static_cast<uint8_t>(k));
    push_keys(codes);
}

void push_bytes(std::string_view bytes, bool end_input) {
    refill_input(bytes, end_input);
}

bool push_more(std::string_view bytes, bool end_input) {
    const int fd = g_side.in_peer;
    if (fd < 0) return false;
    // Ends the input on every way out of the function, a failed write included.
    struct Ender {
        bool end;
        ~Ender() {
            if (!end) return;
            close(g_side.in_peer);
            g_side.in_peer = -1;
        }
    } ender{end_input};
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
        } else if (n < 0 && errno == EAGAIN) {
            // The socket is full and does not block, so this waits until the console has read some
            // of it.
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, -1);
        } else if (n < 0 && errno != EINTR) {
            return false;
        }
    }
    return true;
}

void hold_output(bool held) {
    // A reader waiting for output looks at the flag once more comes.
    g_side.held = held;
}

bool output_full() {
    pollfd p{g_side.out_fd, POLLOUT, 0};
    // With no time to wait, 0 means a write would block now. An error or a hang-up gives another
    // result and does not count as full.
    return poll(&p, 1, 0) == 0;
}

void queue_key_codes(std::string_view codes) {
    for (char k : codes) g_console.ready.push_back(static_cast<uint8_t>(k));
}

std::vector<int> keys_left() {
    std::vector<int> keys;
    // The exception con_read_key throws at the end of input is the way out of this loop. A
    // different cause fails the test, but the keys read so far are still returned.
    try {
        for (;;) keys.push_back(con_read_key());
    } catch (const ConsoleEnd& e) {
        EXPECT_EQ(e.cause, EndCause::kHangUp) << "the program ended while its keys were read off";
    }
    return keys;
}

// Drains the socket itself, so bytes sent just before the call are included even if the reader has
// not woken yet. While the terminal is held, they stay out.
std::string console_output() {
    std::lock_guard<std::mutex> guard(g_side.lock);
    g_side.drain();
    return g_side.output;
}

VtTerminal console_terminal() {
    // Decodes everything from the first byte on each call, so the result does not depend on
    // earlier looks.
    VtTerminal vt;
    vt.charset = g_console.renderer.charset;
    vt_feed(vt, console_output());
    return vt;
}

int bells_rung() {
    return console_terminal().bells + g_console.screen.bells;
}

std::string console_errors() {
    char buf[4096];
    for (;;) {
        const ssize_t n = read(g_side.err_read, buf, sizeof buf);
        if (n <= 0) break;
        g_side.errors.append(buf, static_cast<size_t>(n));
    }
    return g_side.errors;
}

ConsoleExit run_until_exit(const std::function<void()>& body) {
    try {
        body();
    } catch (const ConsoleEnd& e) {
        // The status and cause come from what session_end_finish returns, not from the exception
        // caught. Exceptions of other types pass through to the test.
        const ConsoleEnd done = session_end_finish(e);
        return ConsoleExit{done.status, done.cause == EndCause::kHangUp};
    }
    return ConsoleExit{-1, false};
}
