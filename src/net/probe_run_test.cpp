#include "net/probe_run.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fake_boards.h"

namespace {

// Short limits, so that the silent and the hostile take little time; the
// boards on loopback answer in far less than any of them.
constexpr double kScale = 0.2;

struct Case {
    FakeBehaviour behaviour;
    BoardKind kind;
    ProbeClass want;
};

std::string address(int n) {
    return "127.0.0." + std::to_string(n);
}

// Every kind of board of the farm, each on an address of its own, the
// hostile among them, in one run: each comes out in its class, and the run
// ends, so every one of them ended within its limits beside the others.
TEST(ProbeRun, PutsEveryFakeBoardInItsClass) {
    const Case cases[] = {
        {FakeBehaviour::kAnswers, BoardKind::kTelnet, ProbeClass::kAnswered},
        {FakeBehaviour::kAnswers, BoardKind::kRaw, ProbeClass::kAnswered},
        {FakeBehaviour::kSilent, BoardKind::kTelnet, ProbeClass::kSilent},
        {FakeBehaviour::kRefuses, BoardKind::kTelnet, ProbeClass::kRefused},
        {FakeBehaviour::kEmsi, BoardKind::kTelnet, ProbeClass::kMail},
        {FakeBehaviour::kBinkp, BoardKind::kRaw, ProbeClass::kMail},
        {FakeBehaviour::kHangsUpAtIac, BoardKind::kTelnet, ProbeClass::kMail},
        {FakeBehaviour::kDropsAtAnswer, BoardKind::kTelnet, ProbeClass::kMail},
        {FakeBehaviour::kWaitsForCursor, BoardKind::kTelnet, ProbeClass::kAnswered},
        {FakeBehaviour::kDrips, BoardKind::kTelnet, ProbeClass::kAnswered},
        {FakeBehaviour::kFloods, BoardKind::kTelnet, ProbeClass::kAnswered},
        {FakeBehaviour::kTelnetStorm, BoardKind::kTelnet, ProbeClass::kSilent},
        {FakeBehaviour::kGarbage, BoardKind::kTelnet, ProbeClass::kAnswered},
        {FakeBehaviour::kResetMidNegotiation, BoardKind::kTelnet, ProbeClass::kReset},
        {FakeBehaviour::kSshBanner, BoardKind::kSsh, ProbeClass::kAnswered},
        {FakeBehaviour::kSilent, BoardKind::kSsh, ProbeClass::kSilent},
        {FakeBehaviour::kRlogin, BoardKind::kRLogin, ProbeClass::kAnswered},
        {FakeBehaviour::kBacklogFull, BoardKind::kTelnet, ProbeClass::kTimeout},
    };
    std::vector<FakeBoard> boards;
    for (size_t i = 0; i < std::size(cases); i++)
        boards.push_back(FakeBoard{cases[i].behaviour, address(static_cast<int>(10 + i)), 0});
    std::string problem;
    const FakeFarmHandle farm =
        fake_farm_start(boards, kScale, {"farm.test=127.0.0.10", "slow.farm.test="}, problem);
    ASSERT_TRUE(farm) << problem;

    std::vector<ProbeTarget> targets;
    for (size_t i = 0; i < boards.size(); i++)
        targets.push_back(ProbeTarget{boards[i].address, boards[i].port, cases[i].kind});
    // Names through the farm's own DNS server: one for the first board,
    // one it has never heard of, one it never answers.
    targets.push_back(ProbeTarget{"FARM.test", boards[0].port, BoardKind::kTelnet});
    targets.push_back(ProbeTarget{"gone.farm.test", 23, BoardKind::kTelnet});
    targets.push_back(ProbeTarget{"slow.farm.test", 23, BoardKind::kTelnet});
    // Targets no lookup or connect is tried for.
    targets.push_back(ProbeTarget{"bad host", 23, BoardKind::kTelnet});
    targets.push_back(ProbeTarget{std::string(254, 'a'), 23, BoardKind::kTelnet});
    targets.push_back(ProbeTarget{address(10), 0, BoardKind::kTelnet});
    targets.push_back(ProbeTarget{address(10), 65536, BoardKind::kTelnet});

    ProbeRunOptions options;
    options.limits = net_limits_scaled(kNetLimits, kScale);
    options.dns_servers = "127.0.0.1:" + std::to_string(fake_farm_dns_port(*farm));
    std::vector<int> reported(targets.size(), 0);
    options.each = [&](size_t i, const ProbeReport&) { reported.at(i)++; };
    const std::vector<ProbeReport> r = probe_run(targets, options);
    ASSERT_EQ(r.size(), targets.size());
    for (int n : reported) EXPECT_EQ(n, 1);

    for (size_t i = 0; i < std::size(cases); i++)
        EXPECT_EQ(probe_class_word(r[i].result), std::string(probe_class_word(cases[i].want)))
            << fake_behaviour_name(cases[i].behaviour) << " as kind " << int(cases[i].kind) << ": "
            << r[i].detail;
    const size_t n = std::size(cases);
    EXPECT_EQ(r[n].result, ProbeClass::kAnswered) << r[n].detail;
    EXPECT_EQ(r[n + 1].result, ProbeClass::kNoHost) << r[n + 1].detail;
    EXPECT_EQ(r[n + 2].result, ProbeClass::kTimeout) << r[n + 2].detail;
    for (size_t i = n + 3; i < targets.size(); i++) {
        EXPECT_EQ(r[i].result, ProbeClass::kSkipped);
        EXPECT_FALSE(r[i].detail.empty());
    }

    // What the boards showed: the first line of text, its software.
    EXPECT_EQ(r[0].banner, "Welcome to Farm Lane BBS");
    EXPECT_EQ(r[0].software, kFakeSoftware);
    EXPECT_EQ(r[8].banner, "Your screen is 25;80");
    EXPECT_EQ(r[14].banner, kFakeSshLine);
    EXPECT_EQ(r[16].banner, "Welcome to RLogin Row BBS");

    // What the boards heard: no telnet command offered first (a silent
    // board heard only our CR, as CR NUL), the cursor answered as 80 x 25,
    // RLogin's handshake.
    const FakeFarmStats seen = fake_farm_stats(*farm);
    const std::string silent = seen.received_by_board[2];
    EXPECT_NE(silent.find(std::string("\r\0", 2)), std::string::npos);
    EXPECT_EQ(silent.find('\xff'), std::string::npos);
    EXPECT_NE(seen.received_by_board[8].find("\x1b[25;80R"), std::string::npos);
    EXPECT_EQ(seen.received_by_board[16].substr(0, 32),
              std::string("\0dialboard\0dialboard\0ansi/38400\0", 32));
}

// Many boards, a few at a time: never more sockets than jobs, never two
// to one host at once, and each board
// probed once.
TEST(ProbeRun, KeepsToItsJobsAndOneCallPerHost) {
    std::vector<FakeBoard> boards;
    constexpr int kOneHost = 4;
    for (int i = 0; i < kOneHost; i++)
        boards.push_back(FakeBoard{FakeBehaviour::kAnswers, address(60), 0});
    for (int i = 0; i < 5; i++)
        boards.push_back(FakeBoard{FakeBehaviour::kSilent, address(61 + i), 0});
    std::string problem;
    const FakeFarmHandle farm = fake_farm_start(boards, kScale, {}, problem);
    ASSERT_TRUE(farm) << problem;
    std::vector<ProbeTarget> targets;
    for (size_t i = 0; i < boards.size(); i++)
        targets.push_back(ProbeTarget{boards[i].address, boards[i].port, BoardKind::kRaw});
    ProbeRunOptions options;
    options.limits = net_limits_scaled(kNetLimits, kScale / 2);
    options.limits.jobs = 3;
    ProbeRunStats stats;
    const std::vector<ProbeReport> r = probe_run(targets, options, &stats);
    for (size_t i = 0; i < r.size(); i++)
        EXPECT_EQ(r[i].result, i < kOneHost ? ProbeClass::kAnswered : ProbeClass::kSilent) << i;
    const FakeFarmStats seen = fake_farm_stats(*farm);
    EXPECT_LE(stats.most_open, 3);
    EXPECT_LE(seen.most_open, 3);
    EXPECT_EQ(seen.most_per_host, 1);
    for (int calls : seen.accepted_by_board) EXPECT_EQ(calls, 1);
}

}  // namespace
