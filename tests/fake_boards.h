// A farm of fake boards on loopback, for the probe's tests and benchmark:
// each listens on an address of 127.0.0.0/8 and a port of its own and
// behaves as its name says. Nothing here ever connects anywhere.
//
// The farm runs on one event loop of its own: in a thread of the test
// (fake_farm_start), or as the whole of a process (fake_farm_serve, for the
// end-to-end test's farm and the benchmark).
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

enum class FakeBehaviour {
    kAnswers,              ///< draws a screen at once, naming its software
    kSilent,               ///< takes the connection and never says a word
    kRefuses,              ///< a closed port: bound, never listening
    kEmsi,                 ///< a FidoNet mailer: "**EMSI_REQA77E" at once
    kBinkp,                ///< a binkp mailer: a command frame at once
    kHangsUpAtIac,         ///< a mailer that waits for the caller, hangs up at any telnet
                           ///< command, and sends its EMSI request at a CR
    kDropsAtAnswer,        ///< asks for the terminal type, hangs up at the answer
    kWaitsForCursor,       ///< asks ESC [ 6 n and draws only once it is answered
    kDrips,                ///< one byte a second (scaled), for ever
    kFloods,               ///< screen text as fast as it is read, for ever
    kTelnetStorm,          ///< telnet commands as fast as they are read, for ever
    kGarbage,              ///< 10 MB of random bytes, then hangs up
    kResetMidNegotiation,  ///< negotiates, then resets the connection halfway
    kSshBanner,            ///< an SSH server's version line
    kRlogin,               ///< an RLogin server: checks the handshake, then draws
    kBacklogFull,          ///< never accepts, its queue full: a connect never completes
};

/// The behaviour's name: "answers", "silent", "refuses", ...
const char* fake_behaviour_name(FakeBehaviour b);

/// Every behaviour, in the order of the enum.
const std::vector<FakeBehaviour>& fake_behaviours();

/// The behaviour called `name`; false when none is.
bool fake_behaviour_from_name(std::string_view name, FakeBehaviour& b);

struct FakeBoard {
    FakeBehaviour behaviour = FakeBehaviour::kAnswers;
    std::string address = "127.0.0.1";  ///< numeric, on loopback
    int port = 0;                       ///< 0: any; the farm fills it in
};

/// What the farm saw, for the tests' checks on the prober.
struct FakeFarmStats {
    int most_open = 0;      ///< connections open at once, at most
    int most_per_host = 0;  ///< connections open at once to one address, at most
    int accepted = 0;
    std::vector<int> accepted_by_board;
    std::vector<std::string> received_by_board;  ///< the first bytes of each board's last call
};

/// The screen the answering boards draw, and the software it names.
inline constexpr std::string_view kFakeScreen =
    "\x1b[2J\x1b[1;33mWelcome to Farm Lane BBS\x1b[0m\r\nRunning Mystic BBS v1.12\r\nLogin: ";
inline constexpr std::string_view kFakeSoftware = "Mystic BBS";
inline constexpr std::string_view kFakeSshLine = "SSH-2.0-OpenSSH_9.2p1 Debian-2+deb12u3";

struct FakeFarm;
struct FakeFarmStop {
    void operator()(FakeFarm* farm) const;
};
using FakeFarmHandle = std::unique_ptr<FakeFarm, FakeFarmStop>;

/// Opens each board's socket (filling in its port) and serves them in a
/// thread until the handle goes. `seconds` scales the drip's second.
/// Names to answer for, `dns`, as "name=127.0.0.x" pairs, are served by a
/// DNS server of the farm on 127.0.0.1 (its port: fake_farm_dns_port); a
/// name given as "name=" never gets an answer, and any other no such name.
/// Null, with `problem` said, when a socket cannot be had.
FakeFarmHandle fake_farm_start(std::vector<FakeBoard>& boards, double seconds,
                               const std::vector<std::string>& dns, std::string& problem);

/// The port of the farm's DNS server (0 without one).
int fake_farm_dns_port(const FakeFarm& farm);

FakeFarmStats fake_farm_stats(FakeFarm& farm);

/// fake_farm_start's farm in the calling thread, until `stop_fd` is
/// readable or closed (-1: for ever); `ready` is called once the sockets
/// are open, with the boards' ports filled in. Returns 0, or 1 with
/// `problem` said when a socket cannot be had.
int fake_farm_serve(std::vector<FakeBoard>& boards, double seconds, int stop_fd,
                    const std::vector<std::string>& dns, std::string& problem,
                    void (*ready)(const std::vector<FakeBoard>&, int dns_port) = nullptr);
