// Probing many boards at once, in one thread: up to `jobs` at a time,
// never two to the same host (the address as given, in any case), in the
// order given otherwise. Each board's lookup, connect and conversation run
// on one event loop under the limits of net/limits.h, so that no board,
// however it behaves, holds up the others past its own time.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "console/telnet.h"
#include "net/board_probe.h"
#include "net/limits.h"

struct ProbeTarget {
    std::string host;  ///< a name or a numeric address, as the board gives it
    long port = 0;
    BoardKind kind = BoardKind::kTelnet;
};

struct ProbeReport {
    ProbeClass result = ProbeClass::kSkipped;
    std::string banner;    ///< the first line of screen text (or SSH's version line), as its bytes
    std::string software;  ///< what the banner table found on its screen, or ""
    std::string detail;    ///< why, for a failure or a skip: "Connection refused", ...
};

struct ProbeRunOptions {
    NetLimits limits = kNetLimits;
    std::string dns_servers;  ///< "" for the system's; tests name their own on loopback
    TelnetClientAnswers answers;
    /// Called as each board is done, with its place in the targets.
    std::function<void(size_t, const ProbeReport&)> each;
};

struct ProbeRunStats {
    int most_open = 0;  ///< the most sockets to boards open at once
};

/// Probes every target; returns a report for each, in their order. A
/// target that board_link_problem refuses is kSkipped without a try.
std::vector<ProbeReport> probe_run(const std::vector<ProbeTarget>& targets,
                                   const ProbeRunOptions& options, ProbeRunStats* stats = nullptr);
