/*
 * Tries the addresses that the directory's boards give, merges what came of it into the status
 * file, and deletes boards that have gone unanswered too long. probe_tool_run drives both halves.
 * For a probe, the boards are copied out under the store's lock, boards sharing an address become
 * one network target, and the outcomes are merged only once the whole run is over. A prune reads
 * the status file and the directory again, so it judges by what the probe has just stored. The
 * address key ties a board to its status entry in both halves, and a status other than 0 left by
 * the probe stops the prune.
 */
#include "tools/probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <vector>

#include "base/cp437.h"
#include "base/data_file.h"
#include "base/strings.h"
#include "base/unicode_text.h"
#include "directory/advertisement.h"
#include "directory/board_status.h"
#include "directory/store.h"
#include "door/site_config.h"
#include "net/probe_run.h"

namespace {

/// One board as the probe sees it.
struct Board {
    // Position in the directory as read. It serves as the board's number in messages and in
    // --probe, and goes stale as soon as an earlier board is deleted.
    int index = 0;
    BbsRecord record;
    std::string name;  ///< UTF-8
    // Left as constructed when the board has no readable advertisement file; an empty host or key
    // then means there is nothing to probe or look up.
    BoardAddress address;
};

// Both fields can be filled at once: a damaged directory still gives the boards that could be
// read, so callers have to look at each.
struct Boards {
    std::vector<Board> boards;
    std::string problem;  ///< init or a pending delete could not be read
};

// ---- the directory: every call on it is the store's ---------------------

// The boards and their contact data, read as one version of the directory
// under the store's shared lock, which goes when this returns: the probe
// itself holds no lock.
Boards read_boards() {
    Boards out;
    store_read([&](const DirectorySnapshot& snap) {
        // This return and the next leave the list empty, which tells callers there is nothing to
        // work on.
        if (snap.load.status == LoadStatus::kMissing) {
            out.problem = snap.load.problem;
            return;
        }
        if (!snap.places.problem.empty()) {
            out.problem = snap.places.problem;
            return;
        }
        for (size_t i = 0; i < snap.directory.records.size(); i++) {
            Board b;
            b.index = static_cast<int>(i);
            b.record = snap.directory.records[i];
            b.name = cp437_to_utf8(record_name(b.record));
            const std::string ad = snap.advertisement(b.index);
            struct stat st;
            // Only a regular file is parsed. A board whose advertisement is missing, or is a
            // folder, is still listed, just without an address.
            if (!ad.empty() && stat(store_path(ad).c_str(), &st) == 0 && S_ISREG(st.st_mode))
                b.address = board_status_address(advertisement_info_of(store_path(ad)).contact);
            out.boards.push_back(std::move(b));
        }
        if (snap.load.status == LoadStatus::kDamaged) out.problem = snap.load.problem;
    });
    return out;
}

// Deletes board `b` as the editor does (its advertisement set aside, the
// later ones renumbered), if it is still where it was read.
std::string delete_board(const Board& b) {
    SiteTexts site;
    site_config_read(store_path(kSiteConfigName), site);
    DirectoryChange change;
    change.kind = ChangeKind::kDelete;
    // The number alone could mean another board by now, so the record as read goes with it; a
    // mismatch comes back as kChangedElsewhere.
    change.index = b.index;
    change.chosen = b.record;
    change.keep_deleted = site.keep_deleted;
    const ChangeResult r = store_change(change);
    if (r.status == ChangeStatus::kChangedElsewhere)
        return "it was changed meanwhile, and is left as it is";
    if (r.status == ChangeStatus::kFailed) return r.reason;
    return r.rename_problem;
}

// ---- the report -------------------------------------------------------------

std::string board_named(const Board& b) {
    return "board " + std::to_string(b.index) + " '" + text_escaped(b.name, true) + "'";
}

// An address with no entry and an entry with no results both give "", which change_line reports as
// a first try.
std::string last_result(const BoardStatus& s, const std::string& key) {
    const auto it = s.entries.find(key);
    return it == s.entries.end() || it->second.results.empty() ? "" : it->second.results.back();
}

bool not_answering(const BoardStatus& s, const std::string& key) {
    const auto it = s.entries.find(key);
    return it != s.entries.end() && board_status_not_answering(it->second);
}

// The line for a board whose state changed, or "".
std::string change_line(const Board& b, const BoardStatus& before, const BoardStatus& after) {
    const std::string& key = b.address.key;
    const std::string was = last_result(before, key), now = last_result(after, key);
    // Each flag compares the two sides, so it is set only by the run that crosses over. An address
    // whose last word stays the same still gets a line on the run that tips it into not answering,
    // and none on later runs that end alike.
    const bool gave_up = not_answering(after, key) && !not_answering(before, key);
    const bool back = !not_answering(after, key) && not_answering(before, key);
    if (was == now && !gave_up && !back) return "";
    std::string line = "  " + board_named(b) + " at " + text_escaped(key) + ": " + now;
    if (was.empty())
        line += " (first try)";
    else if (was != now)
        line += " (was " + was + ")";
    if (gave_up) line += "; not answering now";
    if (back) line += "; answering again";
    return line + "\n";
}

// Reports count addresses, while boards counts what was chosen. With 5 boards, of which two share
// an address, one gives none and one is skipped, there are 3 reports and the text starts "Probed 2
// addresses of 5 boards" and ends "1 board gives no address".
std::string summary(const std::vector<ProbeReport>& reports, size_t boards, int without) {
    constexpr ProbeClass kOrder[] = {
        ProbeClass::kAnswered,    ProbeClass::kMail,    ProbeClass::kSilent,
        ProbeClass::kRefused,     ProbeClass::kTimeout, ProbeClass::kNoHost,
        ProbeClass::kUnreachable, ProbeClass::kReset,   ProbeClass::kSkipped,
    };
    std::map<ProbeClass, int> count;
    for (const ProbeReport& r : reports) count[r.result]++;
    std::string out =
        "Probed " + std::to_string(reports.size() - count[ProbeClass::kSkipped]) +
        (reports.size() - count[ProbeClass::kSkipped] == 1 ? " address" : " addresses") + " of " +
        std::to_string(boards) + (boards == 1 ? " board" : " boards") + ": ";
    std::string parts;
    for (const ProbeClass c : kOrder) {
        // Classes nobody fell into are left out, except answered, which is shown even as 0.
        if (count[c] == 0 && c != ProbeClass::kAnswered) continue;
        parts += (parts.empty() ? "" : ", ") + std::to_string(count[c]) + " " + probe_class_word(c);
    }
    out += parts;
    if (without > 0)
        out += "; " + std::to_string(without) + (without == 1 ? " board gives" : " boards give") +
               " no address";
    return out + ".\n";
}

// ---- the two tools -------------------------------------------------------------

// A board's number as --probe=NUMBER gives it: digits, few enough for an int.
bool board_number(const std::string& s) {
    // Nine digits reach 999999999 at most, below 2147483647, so std::stoi in choose cannot
    // overflow. A longer run of digits is taken as a name.
    return s.size() <= 9 && all_digits(s);
}

// The boards --probe=WHICH names: every one, one by its number, or those
// of its name (either case, blanks around it ignored).
bool choose(const std::vector<Board>& all, const std::string& which,
            std::vector<const Board*>& out) {
    for (const Board& b : all) {
        // A board whose name is itself a short number, such as 1984, cannot be picked by that
        // name: the text selects board 1984. A name may pick several boards.
        const bool chosen = which.empty() ||
                            (board_number(which) ? b.index == std::stoi(which)
                                                 : lower(trimmed(b.name)) == lower(trimmed(which)));
        // These point into the caller's vector, which must outlive them and not be resized.
        if (chosen) out.push_back(&b);
    }
    return !out.empty();
}

void run_probe(const ProbeToolRequest& request, const Boards& read, ProbeToolResult& result) {
    std::vector<const Board*> chosen;
    if (!choose(read.boards, request.board, chosen)) {
        result.status = 1;
        result.err +=
            "dialboard: no board " +
            (board_number(request.board) ? "numbered " + request.board
                                         : "named '" + text_escaped(request.board, true) + "'") +
            "\n";
        return;
    }
    // One probe per address, however many boards give it.
    std::vector<ProbeTarget> targets;
    // Runs parallel to targets, and later to reports: one index means the same address in all
    // three.
    std::vector<std::string> keys;
    std::map<std::string, size_t> target_of;
    std::map<size_t, std::string> skipped;  // target: why
    int without = 0;
    for (const Board* b : chosen) {
        const BoardAddress& a = b->address;
        if (a.host.empty()) {
            without++;
            continue;
        }
        // The first board with a key settles the target's type and any skip note; later ones with
        // that key add nothing.
        if (target_of.count(a.key)) continue;
        // Telnet stands for a board that names no connection type.
        ProbeTarget t{a.host, a.port, BoardKind::kTelnet};
        std::string why;
        if (!a.type.empty() && !board_link_kind_of(a.type, t.kind))
            why = "its connection type '" + text_escaped(a.type, true) + "' is not probed";
        else if (const std::string p = board_link_problem(a.host, a.port); !p.empty())
            why = "its address '" + text_escaped(a.host, true) + "' port " +
                  (a.port >= 0 ? std::to_string(a.port) : "?") + ": " + p;
        if (!why.empty()) {
            t.host.clear();  // never tried: probe_run skips it
            // Must come before the push below, while the size is still the index this target is
            // about to get. Skipped targets are pushed too, which keeps the indexes in step.
            skipped[targets.size()] = why;
            result.err += "note: " + board_named(*b) + " is skipped: " + why + "\n";
        }
        target_of[a.key] = targets.size();
        targets.push_back(t);
        keys.push_back(a.key);
    }

    const int64_t started = time(nullptr);
    ProbeRunOptions options;
    options.limits = net_limits_scaled(kNetLimits, request.scale);
    // Set after the scaling, so the number of jobs is exactly the one asked for.
    options.limits.jobs = request.jobs;
    std::vector<ProbeReport> reports = probe_run(targets, options);
    for (auto& [i, why] : skipped) reports[i].detail = why;

    std::vector<BoardStatusOutcome> outcomes;
    for (size_t i = 0; i < targets.size(); i++)
        outcomes.push_back(BoardStatusOutcome{keys[i], probe_class_word(reports[i].result),
                                              reports[i].banner, reports[i].software});
    // Only a probe of every board knows which addresses are gone.
    std::set<std::string> present;
    // Goes over the boards read, not just the chosen ones.
    for (const Board& b : read.boards)
        if (!b.address.key.empty()) present.insert(b.address.key);
    // Merged into the file as it is now: two probes at once each merge
    // into what the other wrote.
    const StatusUpdate m = store_update_status([&](BoardStatus& status) {
        board_status_apply(status, outcomes, time(nullptr));
        if (request.board.empty()) board_status_drop_gone(status, present, started);
    });
    if (!m.note.empty()) result.err += "dialboard: " + m.note + "\n";
    if (!m.error.empty()) {
        result.status = 1;
        result.err += "dialboard: " + m.error + "; this probe's results are not kept\n";
    }
    result.out += summary(reports, chosen.size(), without);
    std::string changes;
    // When the update was not stored, both sides are the old state, so no board is listed as
    // changed.
    const BoardStatus& after = m.error.empty() ? m.after : m.before;
    for (const Board* b : chosen)
        if (!b->address.key.empty()) changes += change_line(*b, m.before, after);
    if (!changes.empty()) result.out += "Changed:\n" + changes;
}

void run_prune(const ProbeToolRequest& request, ProbeToolResult& result) {
    BoardStatus status;
    std::string problem;
    const BoardStatusRead read_status = store_read_status(status, problem);
    // Without a usable status file nobody can be shown to be silent, so this stops before the
    // directory is even read.
    if (read_status == BoardStatusRead::kNotAFile || read_status == BoardStatusRead::kDamaged) {
        result.status = 1;
        result.err += std::string("dialboard: ") + kBoardStatusName + ": " + problem +
                      "; --prune-silent deletes nothing\n";
        return;
    }
    const Boards read = read_boards();
    if (read.boards.empty() && !read.problem.empty()) {
        result.status = 1;
        result.err += "dialboard: " + read.problem + "\n";
        return;
    }
    const int64_t now = time(nullptr);
    std::vector<const Board*> gone;
    for (const Board& b : read.boards) {
        const auto it = status.entries.find(b.address.key);
        // A board with no address, or whose address has no entry yet, is kept however many days
        // were asked for.
        if (!b.address.key.empty() && it != status.entries.end() &&
            board_status_prunable(it->second, now, request.prune_days))
            gone.push_back(&b);
    }
    const std::string days = std::to_string(request.prune_days);
    if (gone.empty()) {
        result.out += "No board has gone unanswered for " + days + " days.\n";
        return;
    }
    result.out += request.dry_run
                      ? "Dry run: nothing is changed. --prune-silent=" + days + " would delete:\n"
                      : "Deleted, not answering for " + days + " days:\n";
    // From the last, so that the numbers of the others still hold.
    std::vector<std::string> lines;
    // With boards 3 and 7 to go, deleting 3 first would turn 7 into 6 and the stored index would
    // miss it; deleting 7 first leaves 3 where it was.
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
        const Board& b = **it;
        // Cannot throw: a board got into gone only after its key was found in this same map.
        const BoardStatusEntry& e = status.entries.at(b.address.key);
        const std::string since = board_status_time(e.last_answered);
        std::string line = "  " + board_named(b) + " at " + text_escaped(b.address.key) + ", " +
                           (since.empty() ? "never answered" : "last answered " + since);
        if (!request.dry_run) {
            if (const std::string why = delete_board(b); !why.empty()) {
                result.status = 1;
                result.err += "dialboard: " + board_named(b) + " is not deleted: " + why + "\n";
                // One failed delete leaves its board out of the list, and the rest are still
                // tried.
                continue;
            }
        }
        // Inserting at the front undoes the backward walk, so the report runs in directory order.
        lines.insert(lines.begin(), line + "\n");
    }
    for (const std::string& l : lines) result.out += l;
}

}  // namespace

ProbeToolResult probe_tool_run(const ProbeToolRequest& request) {
    ProbeToolResult result;
    if (request.probe) {
        const Boards read = read_boards();
        if (!read.problem.empty()) {
            result.status = 1;
            result.err += "dialboard: " + read.problem + "\n";
            // A partly read directory is still probed, but with status already 1, which rules out
            // the prune below.
            if (read.boards.empty()) return result;
        }
        run_probe(request, read, result);
    }
    // 0 days counts as asked, only a negative number does not. An unknown board or results that
    // could not be kept also set the status, so nothing is deleted after a probe that went wrong.
    if (request.prune_days >= 0 && result.status == 0) run_prune(request, result);
    return result;
}
