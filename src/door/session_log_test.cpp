#include "door/session_log.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "fixtures.h"

namespace {

constexpr std::time_t kStart = 1700000000;  // 2023-11-14T22:13:20Z

TEST(SessionLog, OneLineSaysWhoWhenWhatAndHowItEnded) {
    SessionLog log;
    log.start = kStart;
    // 65 seconds after 22:13:20 is 22:14:25. Fields left unset print as a dash, and an end left
    // unset prints as hang-up.
    EXPECT_EQ(session_log_line(log, kStart + 65),
              "2023-11-14T22:13:20Z 2023-11-14T22:14:25Z node=- user=- boards=- end=hang-up "
              "addr=- charset=- size=-\n");
    log.node = 3;
    // The literal is split after \x9b because a hex escape takes in every hex digit that follows,
    // and the 2 of 2J is one.
    log.user =
        "Jane \"JC\" Caller\r\n\x1b[2J\x85\x9b"
        "2J\x7f\x80\xa0";
    log.boards = {12, 40, 12};
    log.end = SessionEnd::kTimeUp;
    log.addr = "192.0.2.7";
    log.charset = "utf8";
    log.cols = 80;
    log.rows = 24;
    // Bytes 0x7f, 0x80, 0x85 and 0x9b are escaped while 0xa0 passes as it is, and a board read
    // twice is listed twice.
    EXPECT_EQ(session_log_line(log, kStart),
              "2023-11-14T22:13:20Z 2023-11-14T22:13:20Z node=3 user=\"Jane \\\"JC\\\" "
              "Caller\\x0d\\x0a\\x1b[2J\\x85\\x9b2J\\x7f\\x80\xa0\" "
              "boards=12,40,12 end=time-up addr=192.0.2.7 charset=utf8 size=80x24\n");
}

// A call's line: the session's node and user, then the board by number
// and name (UTF-8, from the directory's CP437), where it was called, the
// bytes each way and how it ended; nothing in the name or the address can
// break the line.
TEST(SessionLog, ACallsLineNamesTheBoardTheAddressTheBytesAndTheEnd) {
    SessionLog log;
    log.node = 2;
    log.user = "jcall";
    CallLog call;
    call.start = kStart;
    call.end = kStart + 90;
    call.record = 12;
    call.board = "Le Caf\x82 \"\x01\"";
    call.to = "bbs.example.org:2323";
    call.type = "telnet";
    call.from_board = 48213;
    call.to_board = 310;
    call.how = CallEnd::kBoardHungUp;
    EXPECT_EQ(
        session_log_call_line(log, call),
        "2023-11-14T22:13:20Z 2023-11-14T22:14:50Z node=2 user=\"jcall\" call=12 "
        "board=\"Le Caf\xc3\xa9 \\\"\xe2\x98\xba\\\"\" to=\"bbs.example.org:2323\" type=telnet "
        "from_board=48213 to_board=310 end=board-hung-up\n");
    call.to = "a\nb\xc2\x85:23";
    call.how = CallEnd::kGaveUp;
    EXPECT_NE(session_log_call_line(log, call).find(" to=\"a\\x0ab\\xc2\\x85:23\" "),
              std::string::npos)
        << session_log_call_line(log, call);
    EXPECT_EQ(session_log_call_end_word(CallEnd::kNoAnswer), std::string("no-answer"));

    ScratchDir dir;
    session_log_reset();
    SessionLog program;
    program.path = "sessions.log";
    session_log_begin(program);
    EXPECT_TRUE(session_log_note_call(call));
    EXPECT_TRUE(session_log_note_call(call));
    EXPECT_EQ(dir.read("sessions.log"),
              session_log_call_line(program, call) + session_log_call_line(program, call));
    session_log_reset();
}

TEST(SessionLog, TheCallersAddressComesFromTheSocketElseTheEnvironment) {
    // A loopback TCP connection: the accepted end's peer is 127.0.0.1.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    // The port stays 0, so the kernel picks a free one; getsockname then reads it back into `at`
    // for connect.
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof at;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&at), &len), 0);
    const int caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The listen backlog completes the connection, so a single thread can connect first and accept
    // afterwards.
    ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    const int link = accept(listener, nullptr, nullptr);
    ASSERT_GE(link, 0);
    EXPECT_EQ(session_log_address(link, "198.51.100.1"), "127.0.0.1");

    // No peer address (a socket pair, a terminal, no descriptor): the
    // environment's, with nothing in it that could split the line.
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    for (const int fd : {pair[0], -1}) {
        EXPECT_EQ(session_log_address(fd, "198.51.100.1"), "198.51.100.1");
        EXPECT_EQ(session_log_address(fd, "a b\n\x1b[2J"), "a\\x20b\\x0a\\x1b[2J");
        EXPECT_EQ(session_log_address(fd, nullptr), "");
        EXPECT_EQ(session_log_address(fd, ""), "");
    }
    for (const int fd : {listener, caller, link, pair[0], pair[1]}) close(fd);
}

TEST(SessionLog, AppendsOnceAndKeepsWhatWasThere) {
    ScratchDir dir;
    dir.write("sessions.log", "earlier\n");
    SessionLog log;
    log.path = "sessions.log";
    log.start = kStart;
    log.end = SessionEnd::kGoodbye;
    EXPECT_TRUE(session_log_write(log, kStart));
    EXPECT_TRUE(session_log_write(log, kStart + 1));  // a second way out writes nothing more
    // The line carries the end time of the first call, not of the second.
    EXPECT_EQ(dir.read("sessions.log"), "earlier\n" + session_log_line(log, kStart));
}

TEST(SessionLog, BoardsReadAreNamedWithinTheRoomKeptForThem) {
    SessionLog log;
    log.path = "sessions.log";
    log.boards.reserve(2);
    // reserve(2) may give more than two places, so the test counts from the real capacity.
    const size_t room = log.boards.capacity();
    // The last three calls find no room and their boards are dropped.
    for (size_t i = 0; i < room + 3; i++) session_log_board(log, static_cast<int>(i));
    EXPECT_EQ(log.boards.size(), room);
    EXPECT_EQ(log.boards.capacity(), room);  // never moved
    EXPECT_EQ(log.boards.back(), static_cast<int>(room) - 1);
}

TEST(SessionLog, RefusesTheDirectorysOwnFilesAndUnwritablePlaces) {
    ScratchDir dir;
    EXPECT_EQ(session_log_check("sessions.log", "."), "");
    for (const char* name : {"init", "INTRO", "select.0", "file0012", "./dialboard.conf"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(session_log_check(name, "."),
                  std::string(name) + ": is one of the directory's own files");
    }
    EXPECT_EQ(dir.read("init"), "<missing>");
    // The directory's folder is not the one the program runs in (-C): its
    // files are refused there, and the same names elsewhere are any file's.
    std::filesystem::create_directory("bbs");
    EXPECT_EQ(session_log_check("bbs/init", "bbs"),
              "bbs/init: is one of the directory's own files");
    EXPECT_EQ(session_log_check("bbs/FILE0003", "./bbs/"),
              "bbs/FILE0003: is one of the directory's own files");
    EXPECT_EQ(session_log_check("init", "bbs"), "");
    for (const char* name : {"file123", "file00001", "select.", "selectx0", "initial"})
        EXPECT_EQ(session_log_check(std::string("bbs/") + name, "bbs"), "") << name;
    EXPECT_EQ(session_log_check("no/such/dir/log", "."),
              "no/such/dir/log: No such file or directory");
    // A FIFO (with or without a reader) or a device never holds the start.
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    EXPECT_EQ(session_log_check("fifo", "."), "fifo: not a regular file or a terminal");
    const int reader = open("fifo", O_RDONLY | O_NONBLOCK);
    EXPECT_EQ(session_log_check("fifo", "."), "fifo: not a regular file or a terminal");
    close(reader);
    EXPECT_EQ(session_log_check("/dev/full", "."), "/dev/full: not a regular file or a terminal");
    // The null device throws lines away without ever blocking: it is kept.
    EXPECT_EQ(session_log_check("/dev/null", "."), "");
}

}  // namespace
