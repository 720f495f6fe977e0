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

/// The program's own limit (a door's caller's minutes). Outside door/ it is
/// reached only through the time_limit_ functions without a TimeLimit
/// (tests may set it directly).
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

// ---- the program's limit -------------------------------------------------

/// No limit runs, and a minute is 60 seconds.
void time_limit_reset();

/// The caller has `minutes` (of `minute` seconds each), counted from
/// time_limit_begin.
void time_limit_grant(int minutes, double minute);

/// Starts counting the minutes granted, from now; false when none were.
bool time_limit_begin();

/// What is due now (time_limit_check on the program's limit).
TimeAction time_limit_due();

/// Seconds from now to the next moment due (the warning, then the end),
/// at least a millisecond; -1 when no limit runs.
double time_limit_next_due();

/// Nothing more is due: the session is ending.
void time_limit_stop();

/// The caller's whole minutes left now (time_limit_minutes_left); -1 when
/// no limit runs.
int time_limit_left();

/// Seconds from now until only `minutes` of the caller's minutes are left
/// (0 once fewer are; 0 minutes: the end); -1 when no limit runs.
double time_limit_seconds_until(int minutes);
