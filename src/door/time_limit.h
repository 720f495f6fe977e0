// The caller's time: a BBS says how many minutes are left, and the program
// warns one minute before the end and says goodbye at it.
#pragma once

#include <ctime>

enum class TimeAction { kNone, kWarn, kEnd };

struct TimeLimit {
    bool active = false;
    int minutes = 0;     ///< what the BBS gave, counted from time_limit_start
    double ends_at = 0;  ///< seconds on the steady clock
    double minute = 60;  ///< length of a minute in seconds (shorter only in tests)
    bool warned = false;
};

inline TimeLimit g_time_limit;

/// Starts counting t.minutes from `now` (seconds on a steady clock).
void time_limit_start(TimeLimit& t, double now);

/// What is due at `now`: the warning once, when at most a minute is left,
/// then the end. Marks the warning as given.
TimeAction time_limit_check(TimeLimit& t, double now);

/// The caller's whole minutes left at `now`, a minute begun counting as
/// one (so the warning's last minute shows as 1); -1 when no limit runs.
int time_limit_minutes_left(const TimeLimit& t, double now);

/// Seconds on the steady clock.
double time_limit_now();
