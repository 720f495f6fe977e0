/*
 * Drives each target through lookup, connect and conversation as a chain of loop callbacks, and
 * refills the free places as boards end. start_more picks targets, start opens a Probe, and
 * looked_up, connect_next, connect_done and ready_to_talk carry it on; a probe that was started
 * ends in finish, which files its report and calls start_more again. A call that may reach finish
 * must be the last use of the probe's state in its caller. The Probe object itself outlives the
 * loop step, because callers further up still hold references to it.
 */
#include "net/probe_run.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>

#include "net/event_loop.h"
#include "net/lookup.h"

namespace {

/// What one read takes at most; a board's whole share is limits.read_max.
constexpr size_t kReadChunk = 16 << 10;

enum class Phase { kLookup, kConnect, kTalk };

struct Probe {
    size_t index = 0;
    ProbeTarget target;
    // Compared as text: a name and the numeric address it stands for count as two hosts.
    std::string host_key;  ///< the host as the one-at-a-time rule compares it
    Phase phase = Phase::kLookup;
    uint64_t lookup = 0;
    std::vector<NetAddress> addresses;
    // Index of the address to try next, moved on before each try so that a failed connect resumes
    // after it.
    size_t next_address = 0;
    // Class and text of the latest failed address, reported if no later one connects.
    ProbeClass connect_failure = ProbeClass::kUnreachable;
    std::string failure_detail;
    int fd = -1;
    BoardTalk talk;
    std::string out;  ///< bytes waiting to go to the board
    bool heard = false;
    // 0 means not running. Each callback zeroes its own before going on, so that finish does not
    // cancel an id already spent.
    uint64_t board_timer = 0, connect_timer = 0, quiet_timer = 0, nudge_timer = 0;
};

ProbeClass class_of_errno(int err) {
    switch (err) {
        case ECONNREFUSED: return ProbeClass::kRefused;
        case ETIMEDOUT: return ProbeClass::kTimeout;
        case ECONNRESET:
        case EPIPE: return ProbeClass::kReset;
        default: return ProbeClass::kUnreachable;  // no route, no such network, refused by a rule
    }
}

// Changes ASCII letters only, whatever the locale: "FARM.test" becomes "farm.test".
std::string lower_host(const std::string& host) {
    std::string h = host;
    for (char& c : h)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return h;
}

struct Run {
    // References to the caller's objects, which therefore have to last as long as the run.
    const std::vector<ProbeTarget>& targets;
    const ProbeRunOptions& options;
    const NetLimits& limits;
    // Declared before the resolver so that it is destroyed after it; the resolver uses the loop
    // while closing.
    EventLoop loop;
    ResolverHandle resolver;
    std::string resolver_problem;
    std::deque<size_t> queue;
    std::set<std::string> busy_hosts;
    // Keyed by target index; its size is the number of jobs in use. The pointers keep a Probe in
    // place for the callbacks that captured its address.
    std::map<size_t, std::unique_ptr<Probe>> active;
    std::vector<std::unique_ptr<Probe>> finished;  ///< freed after the step that ended them
    std::vector<ProbeReport> reports;
    // Can be lower than active.size(), since a board still in its lookup has no socket.
    int open = 0;
    ProbeRunStats stats;
    bool starting = false, again = false;

    Run(const std::vector<ProbeTarget>& t, const ProbeRunOptions& o)
        : targets(t), options(o), limits(o.limits), reports(t.size()) {}

    void report(size_t index, ProbeReport r) {
        reports[index] = std::move(r);
        if (options.each) options.each(index, reports[index]);
    }

    void close_socket(Probe& p) {
        // Does nothing without a socket, so finish can call it in any phase and `open` is not
        // counted down twice.
        if (p.fd < 0) return;
        event_loop_unwatch(loop, p.fd);
        close(p.fd);
        p.fd = -1;
        open--;
    }

    // Everything that could call back into the probe is stopped first: socket, four timers,
    // lookup. The host and the place are then freed before start_more, which could not use them
    // otherwise.
    void finish(Probe& p, ProbeClass result, std::string detail = "") {
        close_socket(p);
        event_loop_cancel(loop, p.board_timer);
        event_loop_cancel(loop, p.connect_timer);
        event_loop_cancel(loop, p.quiet_timer);
        event_loop_cancel(loop, p.nudge_timer);
        if (resolver) lookup_cancel(*resolver, p.lookup);
        ProbeReport r;
        r.result = result;
        r.detail = std::move(detail);
        // Before the talk phase there is no conversation to take a banner from.
        if (p.phase == Phase::kTalk) {
            r.banner = p.talk.banner;
            r.software = p.talk.software;
        }
        busy_hosts.erase(p.host_key);
        const size_t index = p.index;
        auto it = active.find(index);
        // Kept rather than freed, since `p` and its callers' references point into it; go() clears
        // the list between loop steps.
        finished.push_back(std::move(it->second));
        active.erase(it);
        report(index, std::move(r));
        start_more();
    }

    // The conversation is over: its class from what was heard.
    void end_talk(Probe& p, TalkEnd end) { finish(p, board_talk_end(p.talk, end)); }

    // Starts the first boards in the queue whose hosts are free, while
    // there is room. A start that ends at once (a skip) calls it again
    // from within: that only asks the outer call for another pass.
    void start_more() {
        if (starting) {
            again = true;
            return;
        }
        starting = true;
        do {
            again = false;
            // A busy host is passed over, not waited for: with two jobs and a queue of A, A, B,
            // the first A and B start, and the second A waits for the first. The `starting` guard
            // also keeps nested calls from changing the queue under this iterator.
            for (auto it = queue.begin();
                 it != queue.end() && active.size() < static_cast<size_t>(limits.jobs);) {
                const std::string host = lower_host(targets[*it].host);
                if (busy_hosts.count(host)) {
                    ++it;
                    continue;
                }
                const size_t index = *it;
                it = queue.erase(it);
                start(index, host);
            }
        } while (again);
        starting = false;
    }

    void start(size_t index, const std::string& host) {
        const ProbeTarget& t = targets[index];
        // Reported directly, as the target never took a place or a host that finish would have to
        // give back.
        if (const std::string why = board_link_problem(t.host, t.port); !why.empty()) {
            report(index, ProbeReport{ProbeClass::kSkipped, "", "", why});
            return;
        }
        auto owned = std::make_unique<Probe>();
        Probe& p = *owned;
        p.index = index;
        p.target = t;
        p.host_key = host;
        active[index] = std::move(owned);
        busy_hosts.insert(host);
        Probe* pp = &p;
        // One limit across all three phases. Once talking, the board is classed by what it has
        // said so far; before that, running out of time is a timeout.
        p.board_timer = event_loop_after(loop, limits.board_ms, [this, pp] {
            pp->board_timer = 0;
            if (pp->phase == Phase::kTalk)
                end_talk(*pp, TalkEnd::kStopped);
            else
                finish(*pp, ProbeClass::kTimeout, "no answer in time");
        });
        if (!resolver) {
            finish(p, ProbeClass::kNoHost, resolver_problem);
            return;
        }
        // `done` never runs inside lookup_start, so the id stored here cannot overwrite the 0 that
        // the callback sets.
        p.lookup = lookup_start(*resolver, t.host, static_cast<int>(t.port), limits.lookup_ms,
                                [this, pp](LookupStatus s, std::vector<NetAddress> found) {
                                    pp->lookup = 0;
                                    looked_up(*pp, s, std::move(found));
                                });
    }

    void looked_up(Probe& p, LookupStatus s, std::vector<NetAddress> found) {
        if (s == LookupStatus::kTimeout) return finish(p, ProbeClass::kTimeout, "the lookup");
        if (s != LookupStatus::kFound) return finish(p, ProbeClass::kNoHost, "no such host");
        p.addresses = std::move(found);
        p.phase = Phase::kConnect;
        Probe* pp = &p;
        // Shared by all the addresses, not restarted for each one.
        p.connect_timer = event_loop_after(loop, limits.connect_ms, [this, pp] {
            pp->connect_timer = 0;
            finish(*pp, ProbeClass::kTimeout, "the connect");
        });
        connect_next(p);
    }

    // Tries the next address the lookup gave; past the last, the board
    // failed as its last address did.
    void connect_next(Probe& p) {
        while (p.next_address < p.addresses.size()) {
            const NetAddress& a = p.addresses[p.next_address++];
            const int fd =
                socket(a.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            // A family this machine lacks fails here, and the next address gets its turn.
            if (fd < 0) {
                p.connect_failure = class_of_errno(errno);
                p.failure_detail = std::strerror(errno);
                continue;
            }
            p.fd = fd;
            open++;
            if (open > stats.most_open) stats.most_open = open;
            // An immediate connection also goes through the watch: the socket is writable already,
            // so connect_done handles both cases.
            if (connect(fd, reinterpret_cast<const sockaddr*>(&a.storage), a.length) == 0 ||
                errno == EINPROGRESS) {
                Probe* pp = &p;
                event_loop_watch(loop, fd, kEventWrite,
                                 [this, pp](int, unsigned) { connect_done(*pp); });
                return;
            }
            // errno is read before close_socket, whose calls may change it.
            p.connect_failure = class_of_errno(errno);
            p.failure_detail = std::strerror(errno);
            close_socket(p);
        }
        finish(p, p.connect_failure, p.failure_detail);
    }

    void connect_done(Probe& p) {
        int err = 0;
        socklen_t len = sizeof err;
        // Writable only means that the attempt is over; SO_ERROR tells whether it succeeded.
        if (getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        if (err != 0) {
            p.connect_failure = class_of_errno(err);
            p.failure_detail = std::strerror(err);
            close_socket(p);
            return connect_next(p);
        }
        event_loop_cancel(loop, p.connect_timer);
        // Set before anything is sent, so that a failure from here on is judged as a conversation.
        p.phase = Phase::kTalk;
        p.out = board_talk_open(p.talk, p.target.kind, options.answers);
        Probe* pp = &p;
        event_loop_watch(loop, p.fd, kEventRead,
                         [this, pp](int, unsigned ready) { ready_to_talk(*pp, ready); });
        // Armed before flush, which may end the probe: finish then cancels the timer, whereas one
        // armed afterwards would outlive it. The nudge callback and ready_to_talk keep the same
        // order.
        arm_nudge(p);
        flush(p);
    }

    // Restarted by each read and by each nudge, so a nudge goes out after every `nudge_ms` without
    // input. SSH boards get none.
    void arm_nudge(Probe& p) {
        event_loop_cancel(loop, p.nudge_timer);
        if (p.target.kind == BoardKind::kSsh) return;
        Probe* pp = &p;
        p.nudge_timer = event_loop_after(loop, limits.nudge_ms, [this, pp] {
            pp->nudge_timer = 0;
            pp->out += board_talk_nudge(pp->talk);
            arm_nudge(*pp);
            flush(*pp);
        });
    }

    // Sends what waits; returns false when that ended the probe.
    bool flush(Probe& p) {
        while (!p.out.empty()) {
            // MSG_NOSIGNAL turns a closed connection into an error here instead of a SIGPIPE for
            // the whole process.
            const ssize_t n = send(p.fd, p.out.data(), p.out.size(), MSG_NOSIGNAL);
            if (n > 0) {
                p.out.erase(0, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // The kernel's buffer is full: the rest stays in `out` until the socket is writable
            // again.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            end_talk(p, TalkEnd::kReset);
            return false;
        }
        // A board that does not read what it asked for is done with.
        if (p.out.size() > limits.send_max) {
            end_talk(p, TalkEnd::kStopped);
            return false;
        }
        // Write readiness is asked for only while bytes wait; otherwise an idle socket would be
        // reported with nothing to send.
        event_loop_change(loop, p.fd, kEventRead | (p.out.empty() ? 0u : kEventWrite));
        return true;
    }

    void ready_to_talk(Probe& p, unsigned ready) {
        // False means that flush finished the probe and its socket is closed, so nothing may be
        // read from it.
        if ((ready & kEventWrite) && !flush(p)) return;
        if (!(ready & kEventRead)) return;
        char buf[kReadChunk];
        // With a read_max of 65536 and 60000 on the wire, at most 5536 bytes are read, not a full
        // chunk. A read that brings `wire` to the limit ends the talk below, so `room` does not
        // then reach 0, where recv would return 0 and look like a hang-up.
        const size_t room = limits.read_max - p.talk.wire;
        const ssize_t n = recv(p.fd, buf, room < sizeof buf ? room : sizeof buf, 0);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
            return end_talk(p, errno == ECONNRESET ? TalkEnd::kReset : TalkEnd::kClosed);
        }
        if (n == 0) return end_talk(p, TalkEnd::kClosed);
        const TalkStep step = board_talk_receive(p.talk, std::string_view(buf, size_t(n)));
        if (step.done || p.talk.wire >= limits.read_max) return end_talk(p, TalkEnd::kStopped);
        p.out += step.send;
        Probe* pp = &p;
        // Starts with the first bytes heard, so a board that has said nothing is not cut off by it
        // and runs to the board limit.
        event_loop_cancel(loop, p.quiet_timer);
        p.quiet_timer = event_loop_after(loop, limits.quiet_ms, [this, pp] {
            pp->quiet_timer = 0;
            end_talk(*pp, TalkEnd::kStopped);
        });
        arm_nudge(p);
        flush(p);
    }

    void go() {
        // A null resolver does not stop the run: each board started then ends as kNoHost with this
        // problem as its detail.
        resolver = lookup_open(loop, limits.lookup_ms, options.dns_servers, resolver_problem);
        for (size_t i = 0; i < targets.size(); i++) queue.push_back(i);
        start_more();
        while (!active.empty() || !queue.empty()) {
            if (!event_loop_step(loop)) break;
            // No callback is on the stack between steps, so the ended probes can be freed here.
            finished.clear();
        }
        finished.clear();
        resolver.reset();
    }
};

}  // namespace

std::vector<ProbeReport> probe_run(const std::vector<ProbeTarget>& targets,
                                   const ProbeRunOptions& options, ProbeRunStats* stats) {
    Run run(targets, options);
    run.go();
    if (stats) *stats = run.stats;
    // Reports were stored by target index, so they are in the targets' order however the boards
    // finished.
    return std::move(run.reports);
}
