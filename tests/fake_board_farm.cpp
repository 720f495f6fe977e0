// The farm of fake boards as a process, for the probe's end-to-end test:
//
//   fake_board_farm --ports=FILE [--seconds=S] [--lifetime=S] BEHAVIOUR@ADDRESS ...
//
// opens each board on its loopback ADDRESS (127.0.0.x) and a port of its
// own, writes "BEHAVIOUR ADDRESS PORT" lines to FILE (whole: through
// FILE.tmp and a rename) and serves them until it is killed, or its
// lifetime (300 s unless given) is up: a test that dies leaves no farm.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fake_boards.h"

namespace {

std::string g_ports;

void write_ports(const std::vector<FakeBoard>& boards, int) {
    const std::string tmp = g_ports + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) return;
    for (const FakeBoard& b : boards)
        std::fprintf(f, "%s %s %d\n", fake_behaviour_name(b.behaviour), b.address.c_str(), b.port);
    std::fclose(f);
    std::rename(tmp.c_str(), g_ports.c_str());
}

}  // namespace

int main(int argc, char* argv[]) {
    double seconds = 1;
    unsigned lifetime = 300;
    std::vector<FakeBoard> boards;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg.rfind("--ports=", 0) == 0) {
            g_ports = arg.substr(8);
        } else if (arg.rfind("--lifetime=", 0) == 0) {
            lifetime = static_cast<unsigned>(std::atoi(arg.c_str() + 11));
        } else if (arg.rfind("--seconds=", 0) == 0) {
            seconds = std::atof(arg.c_str() + 10);
        } else {
            const size_t at = arg.find('@');
            FakeBoard b;
            if (at == std::string::npos ||
                !fake_behaviour_from_name(arg.substr(0, at), b.behaviour)) {
                std::fprintf(stderr, "fake_board_farm: not BEHAVIOUR@ADDRESS: %s\n", arg.c_str());
                return 2;
            }
            b.address = arg.substr(at + 1);
            boards.push_back(b);
        }
    }
    if (g_ports.empty()) {
        std::fprintf(stderr, "fake_board_farm: --ports=FILE is needed\n");
        return 2;
    }
    std::string problem;
    alarm(lifetime);  // SIGALRM ends it
    const int status = fake_farm_serve(boards, seconds, -1, {}, problem, write_ports);
    if (status != 0) std::fprintf(stderr, "fake_board_farm: %s\n", problem.c_str());
    return status;
}
