// Runs the real program on a copy of a directory and prints what a caller
// pays: the time from start to the first full screen, and the bytes sent
// for the list's keypresses. Once on a terminal (a pty, UTF-8) and once as
// a door (pipes, CP437, the terminal's probe unanswered). Then a caller on a
// socket whose terminal answers the probe at once, as an 80 x 25 and as an
// 80 x 24 CP437 terminal: how long the probe takes, and the bytes of one
// visit in each size. The list's keys once more on a copy whose boards the
// probe has tried, each with its mark.
//
//   program_bench DIALBOARD SAMPLE_DIR
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/sauce.h"
#include "directory/board_status.h"
#include "program_link.h"

namespace {

using Clock = std::chrono::steady_clock;

using Child = ProgramLink;

Child start(const char* program, const std::string& dir, bool pty) {
    Child c = program_start(pty ? Link::kPty : Link::kPipes, dir, program);
    if (c.pid < 0) {
        std::fprintf(stderr, "program_bench: %s\n", c.error.c_str());
        std::exit(1);
    }
    return c;
}

// Reads until the output holds `text`; returns what was read.
std::string read_until(const Child& c, const std::string& text) {
    std::string got;
    while (got.find(text) == std::string::npos) {
        pollfd p{c.from, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) break;
        char buf[4096];
        const ssize_t n = read(c.from, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

// Sends keys and counts the bytes that come back until the output rests.
size_t bytes_for(const Child& c, const std::string& keys) {
    if (write(c.to, keys.data(), keys.size()) < 0) return 0;
    size_t total = 0;
    for (;;) {
        pollfd p{c.from, POLLIN, 0};
        // The program answers at once; 300 ms of quiet is the end (an Esc
        // alone waits 100 ms on a terminal, 300 ms as a door, for more).
        if (poll(&p, 1, 400) <= 0) break;
        char buf[4096];
        const ssize_t n = read(c.from, buf, sizeof buf);
        if (n <= 0) break;
        total += static_cast<size_t>(n);
    }
    return total;
}

// A fresh copy of the sample to run in: the editor may write it.
std::string scratch_copy(const std::string& sample) {
    const std::string dir =
        std::filesystem::temp_directory_path() / ("dialboard-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::copy(sample, dir, std::filesystem::copy_options::recursive);
    return dir;
}

// Ends the program and removes its copy.
void stop(const Child& c, const std::string& dir) {
    kill(c.pid, SIGTERM);
    waitpid(c.pid, nullptr, 0);
    std::filesystem::remove_all(dir);
}

void run(const char* program, const std::string& sample, bool pty, const char* what = "") {
    const std::string dir = scratch_copy(sample);

    const auto t0 = Clock::now();
    Child c = start(program, dir, pty);
    const std::string intro = read_until(c, "Press any key to continue.");
    const auto t1 = Clock::now();
    if (write(c.to, " ", 1) < 0) return;
    size_t list = read_until(c, "Press A to add a new BBS").size();
    const auto t2 = Clock::now();
    list += bytes_for(c, "");  // let the list's last bytes arrive

    const size_t down = bytes_for(c, "\x1b[B");
    const size_t right = bytes_for(c, "\x1b[C");
    const size_t page = bytes_for(c, "\x1b[6~");
    const size_t page_back = bytes_for(c, "\x1b[5~");
    // Keys that arrive together (a held key, a caller's burst): only the
    // screen they end on goes out.
    std::string downs;
    for (int i = 0; i < 20; i++) downs += "\x1b[B";
    const size_t twenty_downs = bytes_for(c, downs);
    // n hides the boards that do not answer, and shows them again.
    const size_t hide = bytes_for(c, "n");
    const size_t show = bytes_for(c, "n");
    auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::printf(
        "%-22s%s start to introduction %6.1f ms (%zu bytes), to the list %6.1f ms (%zu bytes)\n",
        pty ? "terminal (pty, utf8)" : "door (pipes, cp437)", what, ms(t1 - t0), intro.size(),
        ms(t2 - t0), list);
    std::printf(
        "%-22s arrow down %zu bytes, arrow right %zu bytes, page down %zu bytes, page up %zu "
        "bytes\n",
        "", down, right, page, page_back);
    std::printf("%-22s 20 arrow downs at once %zu bytes (%.1f x one); n %zu bytes, n again %zu\n",
                "", twenty_downs, static_cast<double>(twenty_downs) / static_cast<double>(down),
                hide, show);

    stop(c, dir);
}

// A copy of the sample whose boards the probe has tried: each advertisement
// gives an address in a SAUCE record after its Ctrl+Z, as an import writes
// one, and the status file has them answered, answered, failing, not
// answering and never tried in turn: every page shows marks of each kind,
// each page others.
std::string probed_copy(const std::string& sample) {
    const std::string dir = std::filesystem::temp_directory_path() /
                            ("dialboard-bench-probed-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::copy(sample, dir, std::filesystem::copy_options::recursive);
    const int64_t now = 1'772'396'045;  // 2026-03-01T20:14:05Z
    BoardStatus status;
    for (int i = 0; std::filesystem::exists(dir + "/" + advertisement_file(i)); i++) {
        const std::string host = "board-" + std::to_string(i) + ".example.org";
        Sauce sauce;
        sauce.title = host;
        sauce_add_comment(sauce, "Address", host);
        if (FILE* f = std::fopen((dir + "/" + advertisement_file(i)).c_str(), "ab")) {
            const std::string trailer = sauce_trailer(sauce);
            std::fwrite(trailer.data(), 1, trailer.size(), f);
            std::fclose(f);
        }
        BoardStatusEntry& e = status.entries[host + ":23"];
        e.key = host + ":23";
        e.first_seen = now - 30 * 86400;
        e.last_try = now;
        e.tries = 3;
        if (i % 5 == 4) {
            e.tries = 0;
            e.results = {"skipped"};
        } else if (i % 5 < 2) {
            e.last_answered = now;
            e.answers = 3;
            e.results = {"answered", "answered", "answered"};
        } else if (i % 5 == 2) {
            e.last_answered = now - 86400;
            e.answers = 2;
            e.failing_since = now;
            e.results = {"answered", "answered", "timeout"};
        } else {
            e.failing_since = now - 3 * 86400;
            e.results = {"silent", "silent", "silent"};
        }
    }
    if (FILE* f = std::fopen((dir + "/" + kBoardStatusName).c_str(), "wb")) {
        const std::string text = board_status_format(status);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    return dir;
}

// Paging through a directory of 600 boards (the sample's, ten times over):
// one PgDn, then ten at once, as a door.
void paging_burst(const char* program, const std::string& sample) {
    const std::string dir = scratch_copy(sample);
    std::string init;
    {
        FILE* f = std::fopen((dir + "/init").c_str(), "rb");
        for (int ch; f && (ch = std::fgetc(f)) != EOF;) init += static_cast<char>(ch);
        if (f) std::fclose(f);
    }
    const std::string records = init.substr(2);
    const int count = static_cast<int>(records.size() / 47) * 10;
    std::string big{static_cast<char>(count & 0xFF), static_cast<char>(count >> 8)};
    for (int i = 0; i < 10; i++) big += records;
    if (FILE* f = std::fopen((dir + "/init").c_str(), "wb")) {
        std::fwrite(big.data(), 1, big.size(), f);
        std::fclose(f);
    }
    Child c = start(program, dir, false);
    read_until(c, "Press any key to continue.");
    if (write(c.to, " ", 1) < 0) return;
    read_until(c, "Press A to add a new BBS");
    bytes_for(c, "");
    const size_t one = bytes_for(c, "\x1b[6~");
    bytes_for(c, "\x1b[H");  // Home: back to the first page
    std::string ten;
    for (int i = 0; i < 10; i++) ten += "\x1b[6~";
    const size_t burst = bytes_for(c, ten);
    std::printf(
        "%-22s %d boards: page down %zu bytes, 10 page downs at once %zu bytes (%.1f x one)\n",
        "door (pipes, cp437)", count, one, burst,
        static_cast<double>(burst) / static_cast<double>(one));
    stop(c, dir);
}

// A caller's whole visit as a door, in CP437: the introduction, the list,
// two pages on, an advertisement, back, and the goodbye. What it costs on
// a 2400-baud line (ten bits a byte).
void caller_session(const char* program, const std::string& sample) {
    const std::string dir = scratch_copy(sample);
    Child c = start(program, dir, false);
    size_t total = read_until(c, "Press any key to continue.").size();
    for (const char* keys : {" ", "\x1b[6~", "\x1b[6~", "\r", " ", "\x1b"})
        total += bytes_for(c, keys);
    std::printf(
        "%-22s a caller's visit (intro, list, two pages, an advertisement, goodbye): "
        "%zu bytes, %.1f s at 2400 baud\n",
        "door (pipes, cp437)", total, static_cast<double>(total) * 10 / 2400);
    stop(c, dir);
}

// Reads until the output holds `text`, keeping what came after it for the
// next read; false when it never came.
bool expect(const Child& c, std::string& got, const std::string& text) {
    size_t at;
    while ((at = got.find(text)) == std::string::npos) {
        pollfd p{c.from, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) return false;
        char buf[4096];
        const ssize_t n = read(c.from, buf, sizeof buf);
        if (n <= 0) return false;
        got.append(buf, static_cast<size_t>(n));
    }
    got.erase(0, at + text.size());
    return true;
}

// The same visit as caller_session, on a socket, the terminal answering
// the probe at once as a CP437 terminal of 80 x `rows`.
void answered_session(const char* program, const std::string& sample, int rows) {
    const std::string dir = scratch_copy(sample);
    const Child c = program_start(Link::kSocket, dir, program);
    if (c.pid < 0) {
        std::fprintf(stderr, "program_bench: %s\n", c.error.c_str());
        std::exit(1);
    }
    std::string got;
    auto answer = [&](const std::string& reply) {
        return write(c.to, reply.data(), reply.size()) == static_cast<ssize_t>(reply.size());
    };
    bool ok = expect(c, got, "\x1b[6n\xc3\xa9\x1b[6n\x1b[999;999H\x1b[6n");
    const auto asked = Clock::now();
    ok = ok && answer("\x1b[1;1R\x1b[1;3R\x1b[" + std::to_string(rows) + ";80R") &&
         expect(c, got, "\x1b[1;1H\x1b[2K");
    const auto done = Clock::now();
    if (!ok) {
        std::fprintf(stderr, "program_bench: the probe did not go as expected\n");
        stop(c, dir);
        return;
    }
    size_t total = got.size() + read_until(c, "Press any key to continue.").size();
    for (const char* keys : {" ", "\x1b[6~", "\x1b[6~", "\r", " ", "\x1b"})
        total += bytes_for(c, keys);
    std::printf(
        "%-22s probe answered at once: %.2f ms; the same visit at 80 x %d: %zu bytes after "
        "the probe\n",
        "socket (cp437 found)", std::chrono::duration<double, std::milli>(done - asked).count(),
        rows, total);
    stop(c, dir);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: program_bench DIALBOARD SAMPLE_DIR\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    // The program runs in a copy of the directory: name it from anywhere.
    const std::string program = std::filesystem::absolute(argv[1]);
    run(program.c_str(), argv[2], true);
    run(program.c_str(), argv[2], false);
    paging_burst(program.c_str(), argv[2]);
    caller_session(program.c_str(), argv[2]);
    answered_session(program.c_str(), argv[2], 25);
    answered_session(program.c_str(), argv[2], 24);
    const std::string probed = probed_copy(argv[2]);
    run(program.c_str(), probed, true, " probed");
    run(program.c_str(), probed, false, " probed");
    std::filesystem::remove_all(probed);
    return 0;
}
