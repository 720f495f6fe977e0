// One thread's event loop: descriptors watched with poll(2) and timers,
// each with a handler called from event_loop_step. Small and general: the
// probe drives many board connections through it, and a call to one board
// needs no more than that connection and the user's terminal.
//
// Handlers may watch, unwatch, start and cancel timers freely, for their
// own descriptor or any other: a descriptor unwatched, or watched anew,
// during a step is not called for what poll said of it before.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

using EventClock = std::chrono::steady_clock;

/// What a descriptor is watched for, and what it is ready for. An error
/// or a hang-up is given as kEventRead (a read then tells which), and
/// kEventError besides.
enum : unsigned {
    kEventRead = 1,
    kEventWrite = 2,
    kEventError = 4,
};

using EventHandler = std::function<void(int fd, unsigned ready)>;
using TimerHandler = std::function<void()>;

struct EventLoop {
    struct Watch {
        uint64_t id = 0;  ///< tells a watch from a later one on the same number
        unsigned events = 0;
        EventHandler handler;
    };
    std::map<int, Watch> watches;
    /// Timers by when they are due, then by id (the order they were set).
    std::map<std::pair<EventClock::time_point, uint64_t>, TimerHandler> timers;
    std::map<uint64_t, EventClock::time_point> timer_due;  ///< for cancelling by id
    uint64_t next_id = 1;
    bool stopped = false;
};

/// Watches `fd` for `events`, replacing any watch on it.
void event_loop_watch(EventLoop& loop, int fd, unsigned events, EventHandler handler);

/// Changes what a watched `fd` is watched for, its handler kept.
void event_loop_change(EventLoop& loop, int fd, unsigned events);

/// Stops watching `fd` (it is not closed). Unknown descriptors are no fault.
void event_loop_unwatch(EventLoop& loop, int fd);

/// Calls `handler` once after `ms` milliseconds. Returns the timer's id, never 0.
uint64_t event_loop_after(EventLoop& loop, int ms, TimerHandler handler);

/// Cancels the timer `id` (0, or one that has run, is no fault) and sets it to 0.
void event_loop_cancel(EventLoop& loop, uint64_t& id);

/// Waits for a descriptor or the next timer, at most `max_wait_ms` (-1:
/// as long as it takes), and calls the handlers of what is ready. Returns
/// false when there was nothing to wait for: no watch, no timer.
bool event_loop_step(EventLoop& loop, int max_wait_ms = -1);

/// Steps until event_loop_stop or until nothing is left to wait for.
void event_loop_run(EventLoop& loop);

/// Makes event_loop_run return after the current step.
void event_loop_stop(EventLoop& loop);
