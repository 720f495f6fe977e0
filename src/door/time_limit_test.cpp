#include "door/time_limit.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeLimit, WarnsOnceAMinuteBeforeAndEndsAtZero) {
    TimeLimit t;
    EXPECT_EQ(time_limit_check(t, 0), TimeAction::kNone);  // no limit, no end
    t.minutes = 3;
    time_limit_start(t, 1000);
    EXPECT_EQ(time_limit_check(t, 1000), TimeAction::kNone);
    EXPECT_EQ(time_limit_check(t, 1119), TimeAction::kNone);
    EXPECT_EQ(time_limit_check(t, 1120), TimeAction::kWarn);
    EXPECT_EQ(time_limit_check(t, 1150), TimeAction::kNone);
    EXPECT_EQ(time_limit_check(t, 1180), TimeAction::kEnd);
    EXPECT_EQ(time_limit_check(t, 1200), TimeAction::kEnd);
}

TEST(TimeLimit, ShortMinutesAndNoTimeLeft) {
    TimeLimit t;
    t.minute = 1;  // as the tests' option makes it
    t.minutes = 2;
    time_limit_start(t, 0);
    EXPECT_EQ(time_limit_check(t, 0.5), TimeAction::kNone);
    EXPECT_EQ(time_limit_check(t, 1.0), TimeAction::kWarn);
    EXPECT_EQ(time_limit_check(t, 2.0), TimeAction::kEnd);
    t.minutes = 0;  // a caller whose time is already up goes at once
    time_limit_start(t, 5);
    EXPECT_EQ(time_limit_check(t, 5), TimeAction::kEnd);
}

}  // namespace
