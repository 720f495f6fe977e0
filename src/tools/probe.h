// --probe: which of the directory's boards still answer, kept in the
// status file (directory/board_status.h) run after run; and
// --prune-silent=DAYS, which deletes the boards that have not answered for
// DAYS. Every use of the directory's files by the probe is here: reading
// the boards and their advertisements' contact data, the status file's
// merge under the lock, and the deletes.
#pragma once

#include <functional>
#include <string>

#include "net/limits.h"

struct ProbeToolRequest {
    bool probe = false;          ///< --probe
    std::string board;           ///< --probe=NUMBER or --probe=NAME; "" every board
    int jobs = kNetLimits.jobs;  ///< --jobs
    double scale = 1;            ///< each limit's time multiplied by this (tests)
    int prune_days = -1;         ///< --prune-silent=DAYS; -1 when not asked
    bool dry_run = false;        ///< with --prune-silent: say what would go, change nothing
};

struct ProbeToolResult {
    int status = 0;
    std::string out;  ///< the summary, the boards whose state changed, what was pruned
    std::string err;  ///< notes (boards skipped) and errors
};

/// Probes (when asked) and prunes (when asked) the directory in the
/// store's folder, its findings kept in the status file (store_update_status).
ProbeToolResult probe_tool_run(const ProbeToolRequest& request);
