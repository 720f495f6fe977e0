/*
 * Sleeps in poll until a descriptor is ready or a timer is due, then calls the handlers on the
 * calling thread. Each step polls a snapshot of the watches, serves the ready descriptors and then
 * the due timers. Watches and timers draw ids from one counter, which tells entries made by
 * handlers from older ones. A timer sits in two maps, by due time and by id, which must change
 * together.
 */
#include "net/event_loop.h"

#include <poll.h>

#include <cerrno>
#include <vector>

// The new id, given even when the descriptor is already watched, makes a step under way drop what
// poll reported for the earlier watch.
void event_loop_watch(EventLoop& loop, int fd, unsigned events, EventHandler handler) {
    loop.watches[fd] = EventLoop::Watch{loop.next_id++, events, std::move(handler)};
}

void event_loop_change(EventLoop& loop, int fd, unsigned events) {
    const auto it = loop.watches.find(fd);
    if (it != loop.watches.end()) it->second.events = events;
}

void event_loop_unwatch(EventLoop& loop, int fd) {
    loop.watches.erase(fd);
}

uint64_t event_loop_after(EventLoop& loop, int ms, TimerHandler handler) {
    const uint64_t id = loop.next_id++;
    const EventClock::time_point due = EventClock::now() + std::chrono::milliseconds(ms);
    loop.timers.emplace(std::make_pair(due, id), std::move(handler));
    loop.timer_due.emplace(id, due);
    return id;
}

void event_loop_cancel(EventLoop& loop, uint64_t& id) {
    if (id == 0) return;
    const auto it = loop.timer_due.find(id);
    if (it != loop.timer_due.end()) {
        loop.timers.erase(std::make_pair(it->second, id));
        loop.timer_due.erase(it);
    }
    id = 0;
}

namespace {

// Milliseconds until the first timer, rounded up so that it is due when
// poll returns; -1 without timers.
int until_first_timer(const EventLoop& loop) {
    if (loop.timers.empty()) return -1;
    const auto left = loop.timers.begin()->first.first - EventClock::now();
    if (left <= EventClock::duration::zero()) return 0;
    // Rounding down would turn 0.4 ms into a wait of 0, and steps would spin until the timer fell
    // due.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// Runs the timers due now, those set meanwhile left for the next step (a
// timer of 0 ms that sets itself again would otherwise never let go).
void run_due_timers(EventLoop& loop) {
    const EventClock::time_point now = EventClock::now();
    const uint64_t set_before = loop.next_id;
    while (!loop.timers.empty()) {
        auto first = loop.timers.begin();
        if (first->first.first > now) break;
        // Every timer due now was set before this step: a later one is due later.
        const uint64_t id = first->first.second;
        if (id >= set_before) break;
        // The timer leaves both maps before the call, so its handler may set or cancel timers, its
        // own id included.
        TimerHandler handler = std::move(first->second);
        loop.timers.erase(first);
        loop.timer_due.erase(id);
        handler();
    }
}

short poll_events(unsigned events) {
    short e = 0;
    if (events & kEventRead) e |= POLLIN;
    if (events & kEventWrite) e |= POLLOUT;
    return e;
}

}  // namespace

bool event_loop_step(EventLoop& loop, int max_wait_ms) {
    if (loop.watches.empty() && loop.timers.empty()) return false;
    int wait = until_first_timer(loop);
    // With a timer due in 50 ms, a limit of 20 gives 20 and a limit of -1 leaves 50.
    if (max_wait_ms >= 0 && (wait < 0 || wait > max_wait_ms)) wait = max_wait_ms;

    std::vector<pollfd> fds;
    std::vector<uint64_t> ids;
    fds.reserve(loop.watches.size());
    ids.reserve(loop.watches.size());
    for (const auto& [fd, w] : loop.watches) {
        fds.push_back(pollfd{fd, poll_events(w.events), 0});
        ids.push_back(w.id);
    }
    const int n = poll(fds.data(), fds.size(), wait);
    // After EINTR n is -1, so no descriptor is served, but due timers still run.
    if (n < 0 && errno != EINTR) return false;
    for (size_t i = 0; n > 0 && i < fds.size(); i++) {
        if (fds[i].revents == 0) continue;
        const auto it = loop.watches.find(fds[i].fd);
        if (it == loop.watches.end() || it->second.id != ids[i]) continue;
        unsigned ready = 0;
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) ready |= kEventRead;
        if (fds[i].revents & POLLOUT) ready |= kEventWrite;
        if (fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) ready |= kEventError;
        // The handler may unwatch itself: call a copy.
        const EventHandler handler = it->second.handler;
        handler(fds[i].fd, ready);
    }
    // Timers come last, so a descriptor's handler can still cancel one that is already due.
    run_due_timers(loop);
    return true;
}

void event_loop_run(EventLoop& loop) {
    // A stop requested before the run starts is forgotten here.
    loop.stopped = false;
    while (!loop.stopped && event_loop_step(loop)) {
    }
}

void event_loop_stop(EventLoop& loop) {
    loop.stopped = true;
}
