/*
 * Checks how door_prepare turns the options, dialboard.conf and a drop file into a plan, the
 * console's handles, and the program-wide site texts and read-only state. Door gives each test a
 * scratch folder for those files and resets the program afterwards. The console is not started
 * here, because a refusal has to be decided before that.
 */
#include "shell/door.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "door/site_config.h"
#include "fixtures.h"
#include "shell/options.h"
#include "shell/tool.h"

namespace {

const std::string kDoor32 =
    "0\r\n0\r\n0\r\nHarbor Lights BBS\r\n1\r\nJane\r\njc\r\n10\r\n30\r\n1\r\n4\r\n";

struct Door : ScratchDir {
    Door() { fixture_program(0); }
    ~Door() { fresh_program(); }
    DoorPlan prepare(Options options) { return door_prepare(options, console); }
    ConsoleOptions console;
};

TEST(DoorSession, ADropFileMakesACallersSessionUnlessTheSysopSaysOtherwise) {
    {
        // Each Door has its own block, so its destructor resets the read-only state and site texts
        // before the next one is set up.
        Door door;
        door.write("DOOR32.SYS", kDoor32);
        Options o;
        o.dropfile = "DOOR32.SYS";
        ASSERT_TRUE(door.prepare(o).run);
        EXPECT_TRUE(store_read_only());
        // Never the drop file's BBS name (DOOR32.SYS's is the software's),
        // which would stand beside the built-in board's number.
        EXPECT_EQ(g_site.bbs_name, "");
        EXPECT_EQ(door.console.in_fd, 0);  // a local caller: standard input and output
    }
    {
        Door door;
        door.write("DOOR32.SYS", kDoor32);
        door.write("dialboard.conf", "[bbs]\nname = Our Own Name\n");
        Options o;
        o.dropfile = "DOOR32.SYS";
        o.sysop = true;
        ASSERT_TRUE(door.prepare(o).run);
        EXPECT_FALSE(store_read_only());
        EXPECT_EQ(g_site.bbs_name, "Our Own Name");
        EXPECT_EQ(g_site.phone, "");  // never the built-in board's number beside it
        EXPECT_EQ(g_site.maker, "Written by the Dialboard team for Our Own Name");
    }
    {
        Door door;  // no drop file: read-only only when asked
        ASSERT_TRUE(door.prepare(Options{}).run);
        EXPECT_FALSE(store_read_only());
        EXPECT_EQ(g_site.bbs_name, "");
    }
}

// --check reports dialboard.conf's faults in its own form, and fails on
// them, as a session would refuse to start on them.
TEST(DoorSession, CheckReportsTheSitesFile) {
    Door door;
    door.write("dialboard.conf", "[bbs]\nname = X\ncolour = red\n");
    Options o;
    o.tool = Tool::kCheck;
    const ToolOutcome got = tool_run(o, {});
    EXPECT_EQ(got.status, 1);
    // A search limited to position 0 succeeds only at the very start, so more output may follow
    // this line.
    EXPECT_EQ(got.out.rfind("dialboard.conf:3: error: unknown key 'colour'\n", 0), 0u) << got.out;
}

TEST(DoorSession, ATelnetHandleIsTheCallersLink) {
    // The handle must be a real open descriptor, because door_prepare checks it before using it.
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    Door door;
    // substr(6) drops the two leading "0\r\n" lines, which are replaced by 2 and the socket's
    // number.
    door.write("DOOR32.SYS", "2\r\n" + std::to_string(sv[1]) + "\r\n" + kDoor32.substr(6));
    Options o;
    o.dropfile = "DOOR32.SYS";
    ASSERT_TRUE(door.prepare(o).run);
    EXPECT_EQ(door.console.in_fd, sv[1]);
    EXPECT_EQ(door.console.out_fd, sv[1]);
    EXPECT_TRUE(door.console.telnet);
    close(sv[0]);
    close(sv[1]);
}

TEST(DoorSession, RefusedStartsSayWhyAndStopBeforeTheTerminal) {
    Door door;
    // The tenth line is 0 here instead of 1: a caller without ANSI. That is no set-up fault, so
    // the status stays 0 and the message goes to the caller, not to standard error.
    door.write("ascii.sys", "0\r\n0\r\n0\r\nBBS\r\n1\r\nJane\r\njc\r\n10\r\n30\r\n0\r\n4\r\n");
    Options o;
    o.dropfile = "ascii.sys";
    DoorPlan plan = door.prepare(o);
    EXPECT_FALSE(plan.run);
    EXPECT_EQ(plan.status, 0);
    EXPECT_EQ(plan.err, "");
    EXPECT_EQ(plan.caller_line, "Sorry, this BBS directory needs an ANSI terminal.\r\n");

    // Written only now, since door_prepare loads this file first and would have refused before
    // reading the drop file.
    door.write("dialboard.conf", "[bbs]\nnmae = typo\n");
    plan = door.prepare(Options{});
    EXPECT_FALSE(plan.run);
    EXPECT_EQ(plan.status, 2);
    EXPECT_EQ(plan.err, "dialboard: dialboard.conf line 2: unknown key 'nmae'\n");
    EXPECT_EQ(plan.caller_line, "");
}

}  // namespace
