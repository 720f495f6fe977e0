// Readers beside writers: the real program exports the directory (json,
// csv, syncterm and the web page, 100 runs) and checks it (100 runs) while
// 20 imports with --prune run one after the other, each taking boards out,
// putting boards in and moving advertisements. Every board's advertisement
// names its board's address, so an export can tell whether each board came
// out with its own. Prints the runs, how many of them overlapped an import
// and said they waited, the boards read, the wrong pairs (a board with
// another's advertisement, or none) and the false errors (--check reporting
// an error, or an export failing, of a directory that is whole before and
// after every import). Asserts nothing about time.
//
//   readers_bench DIALBOARD [FOLDER]   (a scratch folder by default)
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kImports = 20;
constexpr int kExports = 100;
constexpr int kChecks = 100;
constexpr int kReaderThreads = 4;
constexpr int kBoards = 60;  // in each import file; the two files share two thirds
constexpr const char* kExportFormats[] = {"json", "csv", "syncterm", "html"};

struct Run {
    int status = -1;
    std::string out, err;
};

// Runs the program with `args` in `folder`, its output and errors caught.
Run run(const std::string& program, const std::string& folder,
        const std::vector<std::string>& args) {
    std::vector<std::string> all = {program, "-C", folder};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2], err[2];
    Run r;
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return r;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0 && poll(fds, 2, -1) > 0) {
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[65536];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                open--;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return r;
}

std::string address_of(const std::string& name) {
    // "Board 17" -> "board17.example.org"
    return "board" + name.substr(6) + ".example.org";
}

struct Pairs {
    long boards = 0, wrong = 0;
};

// One board: its name and the address its advertisement carried ("" none).
void tally(Pairs& p, const std::string& name, const std::string& address) {
    p.boards++;
    if (name.rfind("Board ", 0) != 0 || address != address_of(name)) {
        p.wrong++;
        std::printf("  wrong pair: '%s' with '%s'\n", name.c_str(), address.c_str());
    }
}

Pairs pairs_in(const std::string& format, const std::string& text) {
    Pairs p;
    std::smatch m;
    if (format == "json") {
        // Pretty-printed, a key a line: a board's object ends with "}".
        static const std::regex name_re(R"re(^    "name": "(.*)",?$)re");
        static const std::regex address_re(R"re(^    "address": "(.*)",?$)re");
        std::string name, address;
        bool in_board = false;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (line == "  {") {
                in_board = true;
                name.clear();
                address.clear();
            } else if (std::regex_match(line, m, name_re)) {
                name = m[1];
            } else if (std::regex_match(line, m, address_re)) {
                address = m[1];
            } else if (in_board && (line == "  }" || line == "  },")) {
                tally(p, name, address);
                in_board = false;
            }
        }
    } else if (format == "csv") {
        std::istringstream in(text);
        std::string line;
        std::getline(in, line);  // the header
        while (std::getline(in, line)) {
            std::vector<std::string> cells;
            std::stringstream fields(line);
            for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
            // index, name, categories, three masks, advertisement, address, ...
            tally(p, cells.size() > 1 ? cells[1] : "", cells.size() > 7 ? cells[7] : "");
        }
    } else if (format == "syncterm") {
        static const std::regex board_re(
            R"re(\[(Board [0-9]+)\]\n(?:\t[^\n]*\n)*?\tAddress=([^\n]*)\n)re");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), board_re);
             it != std::sregex_iterator(); ++it)
            tally(p, (*it)[1], (*it)[2]);
    } else {
        // Each board's section: its heading, then its advertisement drawn.
        static const std::regex section_re(R"re(<h2>(Board [0-9]+)</h2>)re");
        static const std::regex address_re(R"re(board[0-9]+\.example\.org)re");
        const std::string marker = "<section class=\"board\"";
        for (size_t at = text.find(marker); at != std::string::npos;) {
            const size_t next = text.find(marker, at + 1);
            const std::string section = text.substr(at, next - at);
            std::string name, address;
            if (std::regex_search(section, m, section_re)) name = m[1];
            if (std::regex_search(section, m, address_re)) address = m[0];
            tally(p, name, address);
            at = next;
        }
    }
    return p;
}

std::string import_file(int first) {
    std::string text = "name,address,port,comment\n";
    for (int i = first; i < first + kBoards; i++)
        text += "Board " + std::to_string(i) + ",board" + std::to_string(i) +
                ".example.org,23,Board number " + std::to_string(i) + "\n";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: readers_bench DIALBOARD [FOLDER]\n");
        return 2;
    }
    const std::string program = std::filesystem::absolute(argv[1]).string();
    const std::filesystem::path base = argc > 2
                                           ? std::filesystem::path(argv[2])
                                           : std::filesystem::temp_directory_path() /
                                                 ("dialboard-readers-" + std::to_string(getpid()));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    const std::string folder = (base / "dir").string();
    if (const Run made = run(program, ".", {"--new=" + folder}); made.status != 0) {
        std::fprintf(stderr, "readers_bench: --new failed: %s", made.err.c_str());
        return 1;
    }
    const std::string files[2] = {(base / "a.csv").string(), (base / "b.csv").string()};
    std::ofstream(files[0]) << import_file(0);
    std::ofstream(files[1]) << import_file(kBoards / 3);
    if (run(program, folder, {"--import=" + files[0]}).status != 0) return 1;

    std::atomic<bool> importing{false};
    std::atomic<int> next_reader{0};
    std::mutex lock;
    long runs = 0, overlapped = 0, waited = 0, boards = 0, wrong = 0, false_errors = 0;
    long imports_failed = 0;

    std::thread importer([&] {
        for (int i = 1; i <= kImports; i++) {
            importing = true;
            const Run r = run(program, folder, {"--import=" + files[i % 2], "--prune"});
            importing = false;
            if (r.status != 0) {
                std::lock_guard<std::mutex> g(lock);
                imports_failed++;
                std::printf("  import %d failed: %s", i, r.err.c_str());
            }
        }
    });
    std::vector<std::thread> readers;
    for (int t = 0; t < kReaderThreads; t++) {
        readers.emplace_back([&] {
            for (int n; (n = next_reader++) < kExports + kChecks;) {
                const bool check = n % 2 == 1;
                const std::string format = kExportFormats[(n / 2) % std::size(kExportFormats)];
                const bool during = importing;
                const Run r =
                    run(program, folder, {check ? std::string("--check") : "--export=" + format});
                const bool said_wait = r.err.find("waiting for another node") != std::string::npos;
                Pairs p;
                bool failed = false;
                if (check) {
                    failed = r.status != 0 || r.out.find(": error: ") != std::string::npos;
                } else {
                    failed = r.status != 0;
                    p = pairs_in(format, r.out);
                    if (p.boards == 0) failed = true;
                }
                std::lock_guard<std::mutex> g(lock);
                runs++;
                overlapped += during;
                waited += said_wait;
                boards += p.boards;
                wrong += p.wrong;
                if (failed) {
                    false_errors++;
                    std::printf("  false error (%s, status %d):\n%s%s",
                                check ? "--check" : format.c_str(), r.status,
                                check ? r.out.c_str() : "", r.err.c_str());
                }
            }
        });
    }
    importer.join();
    for (std::thread& t : readers) t.join();
    std::filesystem::remove_all(base);
    std::printf(
        "%d imports with --prune (%ld failed) beside %d exports (json, csv, syncterm, html) and "
        "%d --check runs: %ld runs, %ld started during an import, %ld said they waited; %ld "
        "boards read, %ld wrong pairs, %ld false errors\n",
        kImports, imports_failed, kExports, kChecks, runs, overlapped, waited, boards, wrong,
        false_errors);
    return 0;
}
