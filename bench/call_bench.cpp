// A call's figures, from a board of the benchmark's own on loopback and
// the console on a socket pair, as the program runs for a door:
//
//   - the bytes the user's terminal is sent per byte from the board, for a
//     CP437 and a UTF-8 terminal, over ANSI art (the sample's and the test
//     data's);
//   - the delay a key gains on its way from the terminal to the board;
//   - the CPU time of the call's thread for 10 MB from the board.
//
// Figures only; nothing is asserted.
//
//   call_bench [ART ...]
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "call/call_link.h"
#include "call/call_loop.h"
#include "fixtures.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// ANSI art: the files named, or the sample's advertisements and the test
// data's art.
std::string art(int argc, char** argv) {
    std::string bytes;
    for (int i = 1; i < argc; i++) bytes += read_file(argv[i]);
    if (!bytes.empty()) return bytes;
    const std::string source = DIALBOARD_SOURCE_DIR;
    for (const auto& e : std::filesystem::directory_iterator(source + "/sample"))
        if (e.path().filename().string().rfind("file", 0) == 0) bytes += read_file(e.path());
    for (const auto& e : std::filesystem::directory_iterator(source + "/testdata/ansi"))
        if (e.path().extension() == ".ans") bytes += read_file(e.path());
    return bytes;
}

const char* charset_name(Charset c) {
    return c == Charset::kUtf8 ? "UTF-8" : "CP437";
}

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// One call on 127.0.0.1 to `board`, run on the console until it ends.
struct Listener {
    int fd = -1;
    int port = 0;
    Listener() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bind(fd, reinterpret_cast<sockaddr*>(&a), len);
        listen(fd, 1);
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~Listener() { close(fd); }
};

CallResult call_board(Charset charset, const std::function<void(int board)>& board,
                      double* cpu_seconds = nullptr) {
    fresh_program();
    test_console_start(charset);
    push_bytes("", false);
    Listener l;
    std::thread side([&] {
        const int fd = accept4(l.fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        board(fd);
        close(fd);
    });
    CallPlan plan;
    plan.host = "127.0.0.1";
    plan.port = l.port;
    plan.kind = BoardKind::kTelnet;
    CallResult r;
    const double cpu = thread_cpu_seconds();
    try {
        call_loop_run(plan, r);
    } catch (const ConsoleEnd&) {
    }
    if (cpu_seconds) *cpu_seconds = thread_cpu_seconds() - cpu;
    side.join();
    return r;
}

bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void bytes_per_byte(const std::string& ansi) {
    std::printf("Bytes to the terminal per byte from the board (%zu bytes of ANSI art):\n",
                ansi.size());
    for (const Charset c : {Charset::kCp437, Charset::kUtf8}) {
        CallLink link;
        call_link_open(link, BoardKind::kRaw, c, TelnetClientAnswers{});
        const size_t out = call_link_from_board(link, ansi).to_user.size();
        std::printf("  %s terminal: %.3fx (goal %s)\n", charset_name(c),
                    static_cast<double>(out) / static_cast<double>(ansi.size()),
                    c == Charset::kCp437 ? "1.0x" : "at most 3x");
    }
}

void key_delay() {
    constexpr int kKeys = 2000;
    std::vector<double> delays;
    call_board(Charset::kUtf8, [&](int fd) {
        char c;
        for (int i = 0; i < kKeys; i++) {
            const Clock::time_point sent = Clock::now();
            push_more("k");
            if (recv(fd, &c, 1, 0) != 1) return;
            delays.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
        }
        push_more("\x1dh");
        while (recv(fd, &c, 1, 0) > 0) {
        }
    });
    if (delays.empty()) return;
    std::sort(delays.begin(), delays.end());
    std::printf(
        "A key from the terminal to the board, %zu keys: median %.0f us, 99th %.0f us, "
        "most %.0f us (goal under 1 ms)\n",
        delays.size(), delays[delays.size() / 2], delays[delays.size() * 99 / 100], delays.back());
}

void cpu_for(const std::string& ansi) {
    constexpr size_t kTotal = 10u << 20;
    // On the wire a telnet board doubles each 255 of its art.
    std::string wire;
    for (const char b : ansi) {
        wire += b;
        if (b == '\xff') wire += b;
    }
    for (const Charset c : {Charset::kCp437, Charset::kUtf8}) {
        double cpu = 0;
        const Clock::time_point began = Clock::now();
        const CallResult r = call_board(
            c,
            [&](int fd) {
                for (size_t sent = 0; sent < kTotal; sent += wire.size())
                    if (!send_all(fd, wire)) return;
            },
            &cpu);
        const double wall = std::chrono::duration<double>(Clock::now() - began).count();
        std::printf(
            "10 MB from the board to a %s terminal: %.3f s CPU in the call's thread, "
            "%.3f s wall, %.1f MB read, %zu bytes held at most (goal under 1 s)\n",
            charset_name(c), cpu, wall, static_cast<double>(r.from_board) / (1 << 20), r.most_held);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string ansi = art(argc, argv);
    if (ansi.empty()) {
        std::fprintf(stderr, "call_bench: no art to send\n");
        return 1;
    }
    bytes_per_byte(ansi);
    key_delay();
    cpu_for(ansi);
    return 0;
}
