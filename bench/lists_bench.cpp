// The lists a SysOp imports, timed: a FidoNet nodelist of 1,200 systems
// and a BBS guide of 427 boards zipped with its syncterm.lst, CSV and
// plain text, each imported into a fresh folder; and a zip whose member
// claims a gigabyte, refused. Prints each time and peak memory (the
// refusal in a process of its own, so that its peak is its own), and the
// machine's load.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/import.h"
#include "tools/nodelist.h"
#include "zip_image.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSystems = 1200;
constexpr int kGuideBoards = 427;

// A nodelist of kSystems systems in nets of 40, most of them offering
// telnet, some down, held or mail-only, with a right CRC.
std::string nodelist() {
    std::string body =
        ";S A nodelist made up for the benchmark\r\nZone,1,North_America,"
        "Somewhere,Zed_Coordinator,-Unpublished-,300,CM,INA:z1.example.org\r\n";
    for (int i = 0; i < kSystems - 1; i++) {
        const std::string n = std::to_string(i);
        if (i % 40 == 0) {
            body += "Host," + std::to_string(100 + i / 40) + ",Net_" + n + ",Some_City,Host_" + n +
                    ",1-555-555-" + n + ",300,CM,XA,ITN:host" + n + ".example.org\r\n";
            continue;
        }
        const char* keyword = i % 17 == 0 ? "Down" : i % 19 == 0 ? "Hold" : "";
        const std::string flags = i % 13 == 0   ? "CM,MO"
                                  : i % 11 == 0 ? "CM,IBN"
                                  : i % 3 == 0  ? "CM,XA,ITN:" + std::to_string(2300 + i % 100) +
                                                     ",INA:node" + n + ".example.org"
                                               : "CM,XA,V34,ITN:node" + n + ".example.org";
        body += std::string(keyword) + "," + std::to_string(i % 40) + ",The_Board_Number_" + n +
                ",Some_City_ST,Sysop_Number_" + n + ",-Unpublished-,300," + flags + "\r\n";
    }
    return ";A Nodelist for the benchmark -- Day number 038 : " +
           std::to_string(nodelist_crc(body)) + "\r\n" + body + "\x1a";
}

// The guide's forms of kGuideBoards boards, zipped as it is published.
std::string guide_zip() {
    std::string lst, csv = "Name,Sysop,Software,Telnet Address,Port,Location,Description,Tags\r\n",
                     txt;
    for (int i = 0; i < kGuideBoards; i++) {
        const std::string n = std::to_string(i);
        const std::string about = "Board " + n +
                                  " of the guide: doors, files and message bases since 199" +
                                  std::to_string(i % 10) + ", with approximately " + n +
                                  " users, running on C64 hardware and available around the clock";
        lst += "[Guide Board " + n + "]\n\tConnectionType=Telnet\n\tAddress=board" + n +
               ".example.org\n\tPort=23\n\tComment=" + about + "\n\n";
        csv += "Guide Board " + n + ",Sysop " + n + ",Mystic BBS,board" + n +
               ".example.org,23,Some City,\"" + about + "\",\"bbs, telnet, amiga\"\r\n";
        txt += "Guide Board " + n + "  board" + n + ".example.org:23\r\n";
    }
    return zip_image({{"bbslist/syncterm.lst", lst},
                      {"bbslist/bbslist.csv", csv},
                      {"bbslist/bbslist.txt", txt}});
}

double rss_mb() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_maxrss / 1024.0;
}

// Imports `bytes` as `name` into a fresh folder and says how it went.
bool timed_import(const char* what, const std::string& name, const std::string& bytes) {
    char pattern[] = "/tmp/dialboard-lists-bench-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    fs::current_path(pattern);
    const auto start = std::chrono::steady_clock::now();
    const ImportResult r = import_boards({name, bytes, pattern});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %d added: %.3f s, max RSS %.1f MB%s\n", what, r.added, seconds, rss_mb(),
                r.errors.empty() ? "" : (" (" + r.errors[0] + ")").c_str());
    std::fflush(stdout);
    fs::current_path("/");
    fs::remove_all(pattern);
    return r.errors.empty();
}

// In a process of its own: a member that claims a gigabyte, refused.
int refuse_gigabyte() {
    const std::string zip =
        zip_image({{"syncterm.lst", std::string(4096, 'x'), true, false, false, 1u << 30}});
    const double before = rss_mb();
    const auto start = std::chrono::steady_clock::now();
    const ImportResult r = import_boards({"huge.zip", zip, "/nonexistent"});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("a member claiming 1 GiB: %s: %.4f s, max RSS %.1f MB (%.1f MB before)\n",
                r.errors.empty() ? "taken!" : r.errors[0].c_str(), seconds, rss_mb(), before);
    std::fflush(stdout);
    return r.errors.empty() ? 1 : 0;
}

}  // namespace

int main() {
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) _exit(refuse_gigabyte());
    int status = 0;
    bool ok = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
              WEXITSTATUS(status) == 0;
    ok = timed_import("a nodelist of 1,200 systems", "NODELIST.038", nodelist()) && ok;
    ok = timed_import("the guide's zip of 427 boards", "bbslist.zip", guide_zip()) && ok;
    return ok ? 0 : 1;
}
