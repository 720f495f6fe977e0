/*
 * Counts a caller's minutes down on the steady clock, which a change of the system's time can't
 * move. The functions that take a TimeLimit are handed the time; the others work on g_time_limit
 * or read the clock themselves. time_limit_grant arms the limit but leaves ends_at alone, so
 * time_limit_begin must follow it to set the end.
 */
#include "door/time_limit.h"

#include <algorithm>
#include <chrono>
#include <cmath>

void time_limit_start(TimeLimit& t, double now) {
    t.active = true;
    t.warned = false;
    t.ends_at = now + t.minutes * t.minute;
}

TimeAction time_limit_check(TimeLimit& t, double now) {
    if (!t.active) return TimeAction::kNone;
    // Tested before the warning, so a check that comes late, or a limit of 0 minutes, gives kEnd
    // with no kWarn first.
    if (now >= t.ends_at) return TimeAction::kEnd;
    if (!t.warned && t.ends_at - now <= t.minute) {
        t.warned = true;
        return TimeAction::kWarn;
    }
    return TimeAction::kNone;
}

int time_limit_minutes_left(const TimeLimit& t, double now) {
    if (!t.active) return -1;
    // With 60-second minutes, 61 seconds left count as 2 and 60 as 1.
    const double left = std::ceil((t.ends_at - now) / t.minute);
    return left > 0 ? static_cast<int>(left) : 0;
}

double time_limit_now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void time_limit_reset() {
    g_time_limit = TimeLimit{};
}

void time_limit_grant(int minutes, double minute) {
    g_time_limit.active = true;
    g_time_limit.minutes = minutes;
    g_time_limit.minute = minute;
}

bool time_limit_begin() {
    if (!g_time_limit.active) return false;
    time_limit_start(g_time_limit, time_limit_now());
    return true;
}

TimeAction time_limit_due() {
    return time_limit_check(g_time_limit, time_limit_now());
}

double time_limit_next_due() {
    const TimeLimit& t = g_time_limit;
    if (!t.active) return -1;
    const double at = t.warned ? t.ends_at : t.ends_at - t.minute;
    // A moment already past gives 0.001, so a negative result can only mean that no limit runs.
    return std::max(at - time_limit_now(), 0.001);
}

void time_limit_stop() {
    g_time_limit.active = false;
}

int time_limit_left() {
    return time_limit_minutes_left(g_time_limit, time_limit_now());
}

double time_limit_seconds_until(int minutes) {
    const TimeLimit& t = g_time_limit;
    if (!t.active) return -1;
    return std::max(t.ends_at - minutes * t.minute - time_limit_now(), 0.0);
}
