#include "door/time_limit.h"

#include <chrono>
#include <cmath>

void time_limit_start(TimeLimit& t, double now) {
    t.active = true;
    t.warned = false;
    t.ends_at = now + t.minutes * t.minute;
}

TimeAction time_limit_check(TimeLimit& t, double now) {
    if (!t.active) return TimeAction::kNone;
    if (now >= t.ends_at) return TimeAction::kEnd;
    if (!t.warned && t.ends_at - now <= t.minute) {
        t.warned = true;
        return TimeAction::kWarn;
    }
    return TimeAction::kNone;
}

int time_limit_minutes_left(const TimeLimit& t, double now) {
    if (!t.active) return -1;
    const double left = std::ceil((t.ends_at - now) / t.minute);
    return left > 0 ? static_cast<int>(left) : 0;
}

double time_limit_now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
