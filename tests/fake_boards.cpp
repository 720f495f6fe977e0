/*
 * Plays bulletin boards with fixed manners on loopback ports, plus a small DNS server, all driven
 * by one event loop. open_farm binds the sockets and registers the callbacks; an accepted call
 * gets a Conn, its greeting is queued in out, flush sends it, and bytes received go through
 * readable to heard, which may queue more. close_conn destroys the Conn, so code that learns from
 * flush that the connection is gone must not touch it again. The loop runs on a thread of its own
 * or in the calling one, and the mutex covers the statistics, which another thread may ask for.
 */
#include "fake_boards.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <thread>

#include "net/event_loop.h"

namespace {

constexpr char kIac = '\xff', kWill = '\xfb', kDo = '\xfd', kSb = '\xfa', kSe = '\xf0';
constexpr char kTtype = 24, kNaws = 31;
// How much an endless talker queues at a time; the last item added may run past it.
constexpr size_t kChunk = 16 << 10;
constexpr size_t kGarbageBytes = 10u << 20;
constexpr size_t kKeptReceived = 1024;
constexpr std::string_view kEmsiRequest = "**EMSI_REQA77E\r";
constexpr std::string_view kDripText = "Drip BBS, one byte at a time. ";

struct Name {
    const char* name;
    FakeBehaviour behaviour;
};

// The lookups in both directions and fake_behaviours walk this table, so a behaviour without a row
// prints as "?", cannot be chosen by name and is left out of the list.
constexpr Name kNames[] = {
    {"answers", FakeBehaviour::kAnswers},
    {"silent", FakeBehaviour::kSilent},
    {"refuses", FakeBehaviour::kRefuses},
    {"emsi", FakeBehaviour::kEmsi},
    {"binkp", FakeBehaviour::kBinkp},
    {"hangs-up-at-iac", FakeBehaviour::kHangsUpAtIac},
    {"drops-at-answer", FakeBehaviour::kDropsAtAnswer},
    {"waits-for-cursor", FakeBehaviour::kWaitsForCursor},
    {"drips", FakeBehaviour::kDrips},
    {"floods", FakeBehaviour::kFloods},
    {"telnet-storm", FakeBehaviour::kTelnetStorm},
    {"garbage", FakeBehaviour::kGarbage},
    {"reset-mid-negotiation", FakeBehaviour::kResetMidNegotiation},
    {"ssh", FakeBehaviour::kSshBanner},
    {"rlogin", FakeBehaviour::kRlogin},
    {"backlog-full", FakeBehaviour::kBacklogFull},
};

struct Conn {
    int fd = -1;
    size_t board = 0;
    FakeBehaviour behaviour = FakeBehaviour::kAnswers;
    std::string out;
    std::string in;  ///< the first bytes received, bounded
    // Bytes the kernel has taken so far; kGarbage hangs up by this count.
    size_t sent = 0;
    size_t drip = 0;
    // Set once the welcome is queued, so that later input does not draw it again.
    bool drawn = false;
    uint32_t random = 12345;
    // The pending drip, set to 0 when it fires; close_conn cancels by this number.
    uint64_t timer = 0;
};

}  // namespace

struct FakeFarm {
    EventLoop loop;
    std::vector<FakeBoard> boards;
    std::vector<int> sockets;  ///< one per board
    std::vector<int> fillers;  ///< the farm's own calls that fill a backlog
    int dns_fd = -1;
    int dns_port = 0;
    std::map<std::string, std::string> names;  ///< DNS: name to address, "" never answered
    // Keyed by descriptor. A map keeps a reference to one Conn valid while others are added or
    // erased.
    std::map<int, Conn> conns;
    // Calls now open per address, so boards that share an address are counted together; changed
    // under the mutex.
    std::map<std::string, int> open_by_host;
    double seconds = 1;
    std::mutex mutex;  ///< over stats
    FakeFarmStats stats;
    std::thread thread;
    // A pipe: closing the write end, stop[1], ends the loop that watches stop[0]. Both stay -1
    // when the farm is served without a thread.
    int stop[2] = {-1, -1};

    ~FakeFarm() {
        for (auto& [fd, c] : conns) close(fd);
        for (int fd : sockets)
            if (fd >= 0) close(fd);
        for (int fd : fillers) close(fd);
        if (dns_fd >= 0) close(dns_fd);
        for (int fd : stop)
            if (fd >= 0) close(fd);
    }
};

namespace {

// Ends a connection and destroys its Conn, so references to it die here. A descriptor that is not
// in the map is ignored.
void close_conn(FakeFarm& f, int fd) {
    auto it = f.conns.find(fd);
    if (it == f.conns.end()) return;
    // The timer and the watch go before the close, since the kernel may give the same number to
    // the next call, which would then get this one's callbacks.
    event_loop_cancel(f.loop, it->second.timer);
    event_loop_unwatch(f.loop, fd);
    close(fd);
    // Copied out first, because the erase destroys the Conn that says which board it was.
    const std::string host = f.boards[it->second.board].address;
    f.conns.erase(it);
    std::lock_guard<std::mutex> hold(f.mutex);
    f.open_by_host[host]--;
}

// Resets rather than closes: the peer reads ECONNRESET.
void reset_conn(FakeFarm& f, int fd) {
    // Linger switched on with a time of 0 makes close drop unsent data and send a reset instead of
    // an orderly end.
    const linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close_conn(f, fd);
}

bool endless(FakeBehaviour b) {
    return b == FakeBehaviour::kFloods || b == FakeBehaviour::kTelnetStorm ||
           b == FakeBehaviour::kGarbage;
}

void fill_endless(Conn& c) {
    switch (c.behaviour) {
        case FakeBehaviour::kFloods:
            while (c.out.size() < kChunk) c.out += "Flood BBS says hello again and again.\r\n";
            break;
        case FakeBehaviour::kTelnetStorm:
            while (c.out.size() < kChunk) {
                // Staying below 250 keeps the option byte clear of kSb, kWill, kDo and kIac. With
                // random at 12345 the option is 95, and the increment leaves 12346, which is even,
                // so kDo goes before it; even options get kWill.
                const char option = static_cast<char>(c.random++ % 250);
                c.out += {kIac, (c.random & 1) ? kWill : kDo, option};
            }
            break;
        case FakeBehaviour::kGarbage:
            // Counts what was sent plus what is queued, so the total comes to exactly 10 x
            // 1,048,576 = 10,485,760 bytes. After that out stays empty and flush hangs up.
            while (c.out.size() < kChunk && c.sent + c.out.size() < kGarbageBytes) {
                c.random = c.random * 1103515245u + 12345u;
                c.out += static_cast<char>(c.random >> 16);
            }
            break;
        default: break;
    }
}

// Sends what waits (refilling an endless talker); false when the
// connection is gone.
bool flush(FakeFarm& f, Conn& c) {
    for (;;) {
        // Refilled only when empty. For an endless talker the loop goes on until the socket takes
        // no more and send says EAGAIN, the connection fails or the garbage runs out.
        if (c.out.empty() && endless(c.behaviour)) fill_endless(c);
        if (c.out.empty()) break;
        const ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n > 0) {
            c.sent += static_cast<size_t>(n);
            c.out.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        close_conn(f, c.fd);
        return false;
    }
    if (c.behaviour == FakeBehaviour::kGarbage && c.sent >= kGarbageBytes) {
        close_conn(f, c.fd);
        return false;
    }
    // Write events are wanted only while bytes wait; readable answers one by calling flush again,
    // which sends the rest.
    event_loop_change(f.loop, c.fd, kEventRead | (c.out.empty() ? 0u : kEventWrite));
    return true;
}

void drip(FakeFarm& f, int fd) {
    // The timer carries the descriptor, not a reference, so the connection is looked up afresh and
    // may turn out to be gone.
    auto it = f.conns.find(fd);
    if (it == f.conns.end()) return;
    Conn& c = it->second;
    c.timer = 0;
    // The text has 30 bytes, so drip 29 sends its last space and drip 30 starts again at 'D'.
    c.out += kDripText[c.drip++ % kDripText.size()];
    // A failed flush has destroyed c, so no further timer is set.
    if (!flush(f, c)) return;
    c.timer =
        event_loop_after(f.loop, static_cast<int>(1000 * f.seconds), [&f, fd] { drip(f, fd); });
}

// An RLogin handshake: NUL, three fields each ended by NUL, the last
// terminal/speed.
bool rlogin_handshake(const std::string& in, bool& whole) {
    // For NUL "me" NUL "you" NUL "ansi/9600" NUL the three fields are found and whole becomes
    // true. While the last NUL is still to come the result is true with whole false: nothing is
    // wrong yet, so the caller waits for more. False means that the bytes can be no handshake.
    whole = false;
    if (in.empty()) return true;
    if (in[0] != '\0') return false;
    std::vector<std::string> fields;
    size_t at = 1;
    for (size_t nul; fields.size() < 3 && (nul = in.find('\0', at)) != std::string::npos;
         at = nul + 1)
        fields.push_back(in.substr(at, nul - at));
    if (fields.size() < 3) return true;
    whole = true;
    return !fields[0].empty() && !fields[1].empty() && fields[2].find('/') != std::string::npos;
}

// What a board does with bytes from its caller.
void heard(FakeFarm& f, Conn& c, std::string_view bytes) {
    const bool iac = bytes.find(kIac) != std::string_view::npos;
    switch (c.behaviour) {
        case FakeBehaviour::kHangsUpAtIac:
            if (iac) return close_conn(f, c.fd);
            if (bytes.find('\r') != std::string_view::npos) c.out += kEmsiRequest;
            break;
        case FakeBehaviour::kDropsAtAnswer:
            if (iac) return close_conn(f, c.fd);
            break;
        case FakeBehaviour::kResetMidNegotiation:
            if (iac) {
                // Half a subnegotiation, then the reset.
                const std::string half{kIac, kSb, kTtype};
                // Sent directly, past out, because whatever is queued there is lost when
                // reset_conn destroys the Conn.
                send(c.fd, half.data(), half.size(), MSG_NOSIGNAL);
                return reset_conn(f, c.fd);
            }
            break;
        case FakeBehaviour::kWaitsForCursor: {
            // Searches all that was kept, not just the new bytes, since the report may arrive in
            // pieces. From ESC "[24;80R" esc is 0 and r is 7, so the 5 characters from index 2,
            // "24;80", go into the welcome.
            const size_t esc = c.in.find("\x1b[");
            const size_t r = esc == std::string::npos ? esc : c.in.find('R', esc);
            if (!c.drawn && r != std::string::npos) {
                c.drawn = true;
                c.out += "Your screen is " + c.in.substr(esc + 2, r - esc - 2) +
                         "\r\nWelcome to Cursor Court BBS\r\n";
            }
            break;
        }
        case FakeBehaviour::kRlogin: {
            bool whole = false;
            // A wrong first byte hangs up at once; an unfinished handshake gets no answer and is
            // judged again when more arrives.
            if (!rlogin_handshake(c.in, whole)) return close_conn(f, c.fd);
            if (whole && !c.drawn) {
                c.drawn = true;
                c.out += std::string(1, '\0') + "Welcome to RLogin Row BBS\r\n";
            }
            break;
        }
        default: break;
    }
    // Sends what was queued above. The cases that hung up have returned already, as c no longer
    // exists for them.
    flush(f, c);
}

void readable(FakeFarm& f, int fd, unsigned ready) {
    auto it = f.conns.find(fd);
    if (it == f.conns.end()) return;
    Conn& c = it->second;
    // The flush comes first and may close the connection, in which case neither c nor fd may be
    // used further down.
    if ((ready & kEventWrite) && !flush(f, c)) return;
    if (!(ready & kEventRead)) return;
    char buf[4096];
    // Everything waiting is read before a hang-up, so that it closes
    // cleanly rather than resets.
    std::string got;
    for (;;) {
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n > 0) {
            got.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        return close_conn(f, fd);  // the caller hung up
    }
    // Keeps only the start of what the caller says: with 1000 bytes held and 100 new ones, 24 are
    // added and the rest go to heard alone.
    if (c.in.size() < kKeptReceived) c.in += got.substr(0, kKeptReceived - c.in.size());
    {
        std::lock_guard<std::mutex> hold(f.mutex);
        // Replaces rather than adds: the entry shows one call's bytes, and accept_calls clears it
        // for each new call.
        f.stats.received_by_board[c.board] = c.in;
    }
    heard(f, c, got);
}

// Queues what a board says before it has heard anything. Behaviours without a case queue nothing
// here: a dripping board starts from its timer, and flush fills the endless talkers.
void greet(Conn& c) {
    switch (c.behaviour) {
        case FakeBehaviour::kAnswers: c.out += kFakeScreen; break;
        case FakeBehaviour::kEmsi: c.out += kEmsiRequest; break;
        case FakeBehaviour::kBinkp: {
            const std::string text = "SYS Farm Lane Mailer";
            // A binkp frame: the top bit of the first byte marks a command, and the length counts
            // the command byte as well as the text, here 1 + 20 = 21. The final zero is the
            // command, M_NUL.
            c.out += {'\x80', static_cast<char>(text.size() + 1), '\0'};
            c.out += text;
            break;
        }
        case FakeBehaviour::kDropsAtAnswer: c.out += {kIac, kDo, kTtype}; break;
        case FakeBehaviour::kResetMidNegotiation:
            c.out += {kIac, kDo, kTtype, kIac, kDo, kNaws};
            break;
        case FakeBehaviour::kWaitsForCursor: c.out += "\x1b[6n"; break;
        case FakeBehaviour::kSshBanner:
            c.out += kFakeSshLine;
            c.out += "\r\n";
            break;
        default: break;
    }
}

// Closes the connections whose callers have hung up, before a new call is
// counted: a prober that hangs up and calls again at once would otherwise
// be counted with both, the hang-up read after the new call is accepted.
// On loopback the hang-up always comes first.
void reap_hung_up(FakeFarm& f) {
    // Gathered first and closed afterwards, since close_conn erases from the map being walked.
    std::vector<int> gone;
    for (const auto& [fd, c] : f.conns) {
        char byte;
        // MSG_PEEK leaves a waiting byte in place for readable to take; a result of 0 means that
        // the caller has closed.
        const ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            gone.push_back(fd);
    }
    for (const int fd : gone) close_conn(f, fd);
}

void accept_calls(FakeFarm& f, size_t board) {
    // The listening socket does not block, so one event takes every call that waits, until accept4
    // has no more to give.
    for (;;) {
        const int fd = accept4(f.sockets[board], nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        reap_hung_up(f);
        Conn& c = f.conns[fd];
        c.fd = fd;
        c.board = board;
        c.behaviour = f.boards[board].behaviour;
        // Seeded from the descriptor, so that calls open at the same time get different streams.
        c.random = static_cast<uint32_t>(fd * 2654435761u);
        {
            std::lock_guard<std::mutex> hold(f.mutex);
            // The new call is in conns already and counts itself: with two others open this is 3.
            const int open = static_cast<int>(f.conns.size());
            if (open > f.stats.most_open) f.stats.most_open = open;
            const int here = ++f.open_by_host[f.boards[board].address];
            if (here > f.stats.most_per_host) f.stats.most_per_host = here;
            f.stats.accepted++;
            f.stats.accepted_by_board[board]++;
            f.stats.received_by_board[board].clear();
        }
        // Watched before the greeting goes out, because flush changes this watch and may close the
        // connection.
        event_loop_watch(f.loop, fd, kEventRead,
                         [&f](int ready_fd, unsigned ready) { readable(f, ready_fd, ready); });
        greet(c);
        if (!flush(f, c)) continue;
        if (c.behaviour == FakeBehaviour::kDrips)
            c.timer = event_loop_after(f.loop, static_cast<int>(1000 * f.seconds),
                                       [&f, fd] { drip(f, fd); });
    }
}

// ---- the DNS server ----------------------------------------------------

void put16(std::string& out, unsigned v) {
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v & 0xFF);
}

void answer_dns(FakeFarm& f) {
    unsigned char q[512];
    sockaddr_storage from{};
    socklen_t from_len = sizeof from;
    const ssize_t n =
        recvfrom(f.dns_fd, q, sizeof q, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
    // Shorter than the fixed header of a DNS message, or a failed read (-1): no answer.
    if (n < 12) return;
    // The question's name, label by label.
    std::string name;
    // The name follows the 12-byte header. For "bbs.farm" the length bytes 3 and 4 stand at 12 and
    // 16 and the closing zero at 21, so the type is read at 22 and the question ends at 26.
    size_t at = 12;
    while (at < static_cast<size_t>(n) && q[at] != 0) {
        const size_t len = q[at];
        if (at + 1 + len > static_cast<size_t>(n)) return;
        if (!name.empty()) name += '.';
        name.append(reinterpret_cast<const char*>(q) + at + 1, len);
        at += 1 + len;
    }
    at += 1;
    if (at + 4 > static_cast<size_t>(n)) return;
    const unsigned qtype = q[at] << 8 | q[at + 1];
    const size_t question_end = at + 4;
    // DNS names match whatever their case. The keys of names are kept as given, so they have to be
    // in lower case to be found.
    for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    const auto known = f.names.find(name);
    if (known != f.names.end() && known->second.empty()) return;  // never answered
    in_addr addr{};
    const bool found = known != f.names.end();
    // Only an A query (type 1) gets a record. A known name asked for another type, such as AAAA,
    // gets a success with no answers rather than NXDOMAIN.
    const bool give = found && qtype == 1 && inet_pton(AF_INET, known->second.c_str(), &addr) == 1;
    std::string r(reinterpret_cast<const char*>(q), 2);  // the query's id
    put16(r, 0x8180 | (found ? 0 : 3));                  // an answer; NXDOMAIN when not found
    put16(r, 1);
    put16(r, give ? 1 : 0);
    put16(r, 0);
    put16(r, 0);
    // Copies the question alone and leaves out whatever the query carried after it, in keeping
    // with the counts just written.
    r.append(reinterpret_cast<const char*>(q) + 12, question_end - 12);
    if (give) {
        // A compression pointer: the top two bits set, then offset 12, where the copied question
        // begins. Type A, class IN, a lifetime of 60 s in two halves and the address length of 4
        // come after it.
        put16(r, 0xC00C);  // the question's name
        put16(r, 1);
        put16(r, 1);
        put16(r, 0);
        put16(r, 60);
        put16(r, 4);
        r.append(reinterpret_cast<const char*>(&addr), 4);
    }
    sendto(f.dns_fd, r.data(), r.size(), 0, reinterpret_cast<sockaddr*>(&from), from_len);
}

int bound_socket(int type, const std::string& address, int port, int& bound_port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1 ||
        (ntohl(a.sin_addr.s_addr) >> 24) != 127) {
        errno = EINVAL;  // loopback only, ever
        return -1;
    }
    const int fd = socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    socklen_t len = sizeof a;
    // Port 0 lets the kernel choose, so the address is read back to learn which port it gave.
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        // Kept because close may overwrite the reason that the caller is to report.
        const int err = errno;
        close(fd);
        errno = err;
        return -1;
    }
    bound_port = ntohs(a.sin_port);
    return fd;
}

bool fill_backlog(FakeFarm& f, const FakeBoard& b) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(b.port));
    inet_pton(AF_INET, b.address.c_str(), &a.sin_addr);
    constexpr int kFillers = 3;
    // The connects do not block, so EINPROGRESS counts as success. The sockets stay open in
    // fillers until the farm goes, to keep their places in the queue.
    for (int i = 0; i < kFillers; i++) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        f.fillers.push_back(fd);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS)
            return false;
    }
    return true;
}

bool open_farm(FakeFarm& f, std::vector<FakeBoard>& boards, double seconds,
               const std::vector<std::string>& dns, std::string& problem) {
    f.seconds = seconds;
    f.stats.accepted_by_board.assign(boards.size(), 0);
    f.stats.received_by_board.assign(boards.size(), "");
    for (FakeBoard& b : boards) {
        // Writes the port really bound back into the caller's board, which is how a test learns
        // where to call.
        const int fd = bound_socket(SOCK_STREAM, b.address, b.port, b.port);
        if (fd < 0) {
            problem = "fake board on " + b.address + ": " + std::strerror(errno);
            return false;
        }
        f.sockets.push_back(fd);
        // A closed port: bound, so that no one else takes it, but never
        // listening, so that a connect is refused.
        if (b.behaviour == FakeBehaviour::kRefuses) continue;
        const bool full = b.behaviour == FakeBehaviour::kBacklogFull;
        if (listen(fd, full ? 0 : 128) != 0) {
            problem = std::string("listen: ") + std::strerror(errno);
            return false;
        }
        if (full) {
            // Calls of the farm's own, never accepted, fill the queue: the
            // kernel then drops further SYNs and a connect hangs.
            if (!fill_backlog(f, b)) {
                problem = std::string("filling a backlog: ") + std::strerror(errno);
                return false;
            }
            continue;
        }
        // Boards that refuse or have a full backlog have an entry in sockets too, so this index
        // fits boards and the statistics as well.
        const size_t index = f.sockets.size() - 1;
        event_loop_watch(f.loop, fd, kEventRead,
                         [&f, index](int, unsigned) { accept_calls(f, index); });
    }
    // Copied after the loop, so that it includes the ports just bound. The callbacks registered
    // above read it, but none runs before the event loop does.
    f.boards = boards;
    for (const std::string& pair : dns) {
        const size_t eq = pair.find('=');
        if (eq == std::string::npos) continue;
        f.names[pair.substr(0, eq)] = pair.substr(eq + 1);
    }
    if (!dns.empty()) {
        f.dns_fd = bound_socket(SOCK_DGRAM, "127.0.0.1", 0, f.dns_port);
        if (f.dns_fd < 0) {
            problem = std::string("fake DNS: ") + std::strerror(errno);
            return false;
        }
        event_loop_watch(f.loop, f.dns_fd, kEventRead, [&f](int, unsigned) { answer_dns(f); });
    }
    return true;
}

// A negative fd means that nothing outside stops the loop.
void watch_stop(FakeFarm& f, int fd) {
    if (fd < 0) return;
    event_loop_watch(f.loop, fd, kEventRead, [&f](int, unsigned) { event_loop_stop(f.loop); });
}

}  // namespace

const char* fake_behaviour_name(FakeBehaviour b) {
    for (const Name& n : kNames)
        if (n.behaviour == b) return n.name;
    return "?";
}

const std::vector<FakeBehaviour>& fake_behaviours() {
    static const std::vector<FakeBehaviour> all = [] {
        std::vector<FakeBehaviour> v;
        for (const Name& n : kNames) v.push_back(n.behaviour);
        return v;
    }();
    return all;
}

bool fake_behaviour_from_name(std::string_view name, FakeBehaviour& b) {
    for (const Name& n : kNames) {
        if (name == n.name) {
            b = n.behaviour;
            return true;
        }
    }
    return false;
}

// Closing the write end makes stop[0] readable at its end of file, which stops the loop. The
// thread has to be joined before the delete, since it still uses the farm until then.
void FakeFarmStop::operator()(FakeFarm* farm) const {
    if (!farm) return;
    if (farm->stop[1] >= 0) {
        close(farm->stop[1]);
        // Keeps the destructor from closing the same number a second time.
        farm->stop[1] = -1;
    }
    if (farm->thread.joinable()) farm->thread.join();
    delete farm;
}

FakeFarmHandle fake_farm_start(std::vector<FakeBoard>& boards, double seconds,
                               const std::vector<std::string>& dns, std::string& problem) {
    FakeFarmHandle f(new FakeFarm);
    if (!open_farm(*f, boards, seconds, dns, problem)) return nullptr;
    if (pipe2(f->stop, O_CLOEXEC) != 0) {
        problem = std::string("pipe: ") + std::strerror(errno);
        return nullptr;
    }
    // Registered before the thread starts, as the loop is that thread's from then on.
    watch_stop(*f, f->stop[0]);
    FakeFarm* farm = f.get();
    f->thread = std::thread([farm] { event_loop_run(farm->loop); });
    return f;
}

int fake_farm_dns_port(const FakeFarm& farm) {
    return farm.dns_port;
}

// Hands out a copy made under the lock, so the caller can read it while the loop goes on counting.
FakeFarmStats fake_farm_stats(FakeFarm& farm) {
    std::lock_guard<std::mutex> hold(farm.mutex);
    return farm.stats;
}

int fake_farm_serve(std::vector<FakeBoard>& boards, double seconds, int stop_fd,
                    const std::vector<std::string>& dns, std::string& problem,
                    void (*ready)(const std::vector<FakeBoard>&, int dns_port)) {
    FakeFarm f;
    if (!open_farm(f, boards, seconds, dns, problem)) return 1;
    // The descriptor remains the caller's: it is watched here but not closed with the farm.
    watch_stop(f, stop_fd);
    // The answering boards listen already, so a caller that learns the ports here may connect at
    // once; the call waits in the queue until the loop runs.
    if (ready) ready(boards, f.dns_port);
    event_loop_run(f.loop);
    // Boards that only hold their sockets (a full backlog) leave the loop
    // nothing to wait for; served for ever, they are held until a signal.
    if (stop_fd < 0)
        for (;;) pause();
    return 0;
}
