#include "net/event_loop.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {

// Timers run in the order they fall due, one cancelled never runs, and
// one that sets itself again at 0 ms runs once per step, not for ever.
TEST(EventLoop, TimersInOrderCancelledOnesNever) {
    EventLoop loop;
    std::string ran;
    event_loop_after(loop, 20, [&] { ran += "b"; });
    event_loop_after(loop, 0, [&] { ran += "a"; });
    uint64_t never = event_loop_after(loop, 10, [&] { ran += "x"; });
    event_loop_cancel(loop, never);
    EXPECT_EQ(never, 0u);
    event_loop_cancel(loop, never);  // again: no fault
    while (ran.size() < 2 && event_loop_step(loop)) {
    }
    EXPECT_EQ(ran, "ab");
    EXPECT_FALSE(event_loop_step(loop, 0));  // nothing left

    int steps = 0;
    std::function<void()> again = [&] {
        ran += "r";
        if (ran.size() < 10) event_loop_after(loop, 0, again);
    };
    event_loop_after(loop, 0, again);
    while (event_loop_step(loop, 100)) steps++;
    EXPECT_EQ(ran, "abrrrrrrrr");
    EXPECT_EQ(steps, 8);
}

// A handler that unwatches another descriptor ready in the same step:
// that one is not called for it. Readiness for writing and reading is told.
TEST(EventLoop, AnUnwatchedDescriptorIsNotCalled) {
    int a[2], b[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, a), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, b), 0);
    ASSERT_EQ(write(a[1], "x", 1), 1);
    ASSERT_EQ(write(b[1], "y", 1), 1);
    EventLoop loop;
    int called = 0;
    auto handler = [&](int fd, unsigned ready) {
        called++;
        EXPECT_TRUE(ready & kEventRead);
        event_loop_unwatch(loop, fd == a[0] ? b[0] : a[0]);
        event_loop_unwatch(loop, fd);
    };
    event_loop_watch(loop, a[0], kEventRead, handler);
    event_loop_watch(loop, b[0], kEventRead, handler);
    EXPECT_TRUE(event_loop_step(loop, 1000));
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(event_loop_step(loop, 0));

    unsigned seen = 0;
    event_loop_watch(loop, a[1], kEventWrite, [&](int fd, unsigned ready) {
        seen = ready;
        event_loop_unwatch(loop, fd);
    });
    EXPECT_TRUE(event_loop_step(loop, 1000));
    EXPECT_EQ(seen, static_cast<unsigned>(kEventWrite));
    for (int fd : {a[0], a[1], b[0], b[1]}) close(fd);
}

}  // namespace
