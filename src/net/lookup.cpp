/*
 * Turns c-ares' callbacks into at most one `done` per lookup, driven by the loop's timers and
 * socket watches. lookup_start enters the lookup in `pending` under a fresh id and arms its limit;
 * `answered` later swaps that limit for a zero-delay timer, which takes the entry out and calls
 * `done`. Whoever erases the entry settles the lookup, so an answer that comes after a timeout or
 * a cancel finds nothing and is dropped. The loop must outlive the resolver, since closing it
 * still cancels timers and unwatches sockets there.
 */
#include "net/lookup.h"

#include <ares.h>
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <map>

struct Resolver {
    EventLoop* loop = nullptr;
    ares_channel channel = nullptr;
    // Starts at 1 so that 0 can mean "no lookup" to callers.
    uint64_t next_id = 1;
    struct Pending {
        LookupDone done;
        // Holds the limit first, then the zero-delay delivery once an answer is in, so cancelling
        // this one timer stops whichever is due.
        uint64_t timer = 0;  ///< our own limit on it
        int port = 0;
    };
    std::map<uint64_t, Pending> pending;
    uint64_t process_timer = 0;  ///< when c-ares' own timeouts are next looked at
    bool closing = false;
};

namespace {

// What c-ares carries for one lookup back to its callback.
struct Asked {
    // An id rather than a pointer to the Pending, which may be erased long before c-ares calls
    // back.
    Resolver* resolver;
    uint64_t id;
};

void schedule_timeouts(Resolver& r);

// ARES_SOCKET_BAD for both sockets makes c-ares look at its timeouts only. Any processing can move
// the next deadline, so it is asked for again afterwards.
void process(Resolver& r, int read_fd, int write_fd) {
    ares_process_fd(r.channel, read_fd, write_fd);
    schedule_timeouts(r);
}

// c-ares keeps timeouts of its own (a server that does not answer is
// asked again, then the next one): the loop wakes it when the next is due.
void schedule_timeouts(Resolver& r) {
    event_loop_cancel(*r.loop, r.process_timer);
    if (r.closing) return;
    timeval tv{};
    const timeval* next = ares_timeout(r.channel, nullptr, &tv);
    if (!next) return;
    // Rounded up, so that the loop does not wake just before the deadline and find nothing due: 1
    // s and 250001 us give 1000 + 251 = 1251 ms.
    const int ms = static_cast<int>(next->tv_sec * 1000 + (next->tv_usec + 999) / 1000);
    Resolver* self = &r;
    r.process_timer = event_loop_after(*r.loop, ms, [self] {
        self->process_timer = 0;
        process(*self, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
    });
}

// c-ares opens and closes its sockets as it goes, and says which it wants
// watched.
void socket_state(void* data, ares_socket_t fd, int readable, int writable) {
    auto* r = static_cast<Resolver*>(data);
    // Wanting neither direction is how c-ares says it is done with the socket, so the watch must
    // go before the descriptor number can be reused.
    if (!readable && !writable) {
        event_loop_unwatch(*r->loop, fd);
        return;
    }
    const unsigned events = (readable ? kEventRead : 0u) | (writable ? kEventWrite : 0u);
    event_loop_watch(*r->loop, fd, events, [r](int ready_fd, unsigned ready) {
        process(*r, (ready & kEventRead) ? ready_fd : ARES_SOCKET_BAD,
                (ready & kEventWrite) ? ready_fd : ARES_SOCKET_BAD);
    });
}

void set_port(NetAddress& a, int port) {
    if (a.storage.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in*>(&a.storage)->sin_port = htons(static_cast<uint16_t>(port));
    else if (a.storage.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&a.storage)->sin6_port = htons(static_cast<uint16_t>(port));
}

// Calls lookup `id`'s `done` from the loop, unless it is cancelled first.
uint64_t deliver_later(Resolver& r, uint64_t id, LookupStatus status,
                       std::vector<NetAddress> addresses) {
    Resolver* self = &r;
    return event_loop_after(*r.loop, 0, [self, id, status, addresses = std::move(addresses)] {
        const auto it = self->pending.find(id);
        if (it == self->pending.end()) return;
        // Moved out and erased before the call, so `done` may start or cancel lookups without
        // disturbing the entry it came from.
        LookupDone finish = std::move(it->second.done);
        self->pending.erase(it);
        finish(status, addresses);
    });
}

void answered(void* arg, int status, int /*timeouts*/, ares_addrinfo* result) {
    // c-ares calls back once for each request, so the Asked made in lookup_start is copied and
    // freed here, ahead of every return.
    const Asked asked = *static_cast<Asked*>(arg);
    delete static_cast<Asked*>(arg);
    Resolver& r = *asked.resolver;
    std::vector<NetAddress> addresses;
    if (status == ARES_SUCCESS && result) {
        for (const ares_addrinfo_node* n = result->nodes; n; n = n->ai_next) {
            // The length is checked because the copy goes into a fixed sockaddr_storage.
            if (!n->ai_addr || n->ai_addrlen > sizeof(sockaddr_storage)) continue;
            if (n->ai_family != AF_INET && n->ai_family != AF_INET6) continue;
            NetAddress a;
            std::memcpy(&a.storage, n->ai_addr, n->ai_addrlen);
            a.length = static_cast<socklen_t>(n->ai_addrlen);
            addresses.push_back(a);
        }
    }
    if (result) ares_freeaddrinfo(result);
    const auto it = r.pending.find(asked.id);
    if (r.closing || it == r.pending.end()) return;  // given up meanwhile
    Resolver::Pending& p = it->second;
    event_loop_cancel(*r.loop, p.timer);
    for (NetAddress& a : addresses) set_port(a, p.port);
    // Success without a usable IPv4 or IPv6 address stays kNoHost, as does any c-ares error but
    // its timeout.
    LookupStatus s = LookupStatus::kNoHost;
    if (!addresses.empty())
        s = LookupStatus::kFound;
    else if (status == ARES_ETIMEOUT)
        s = LookupStatus::kTimeout;
    // c-ares may answer from within ares_getaddrinfo (the hosts file):
    // the answer goes out from the loop, never inside lookup_start.
    p.timer = deliver_later(r, asked.id, s, std::move(addresses));
}

}  // namespace

void ResolverClose::operator()(Resolver* r) const {
    if (!r) return;
    // Set before ares_destroy, whose callbacks still read the resolver; for the same reason the
    // delete comes last.
    r->closing = true;
    for (auto& [id, p] : r->pending) event_loop_cancel(*r->loop, p.timer);
    r->pending.clear();
    event_loop_cancel(*r->loop, r->process_timer);
    // Calls each lookup still in flight with ARES_EDESTRUCTION, which
    // `closing` makes a no-op, and closes c-ares' sockets.
    if (r->channel) ares_destroy(r->channel);
    delete r;
}

ResolverHandle lookup_open(EventLoop& loop, int timeout_ms, const std::string& servers,
                           std::string& problem) {
    // Initialised once per process; a failure is remembered and given to every later call.
    static const int library = ares_library_init(ARES_LIB_INIT_ALL);
    if (library != ARES_SUCCESS) {
        problem = std::string("the resolver: ") + ares_strerror(library);
        return nullptr;
    }
    ResolverHandle r(new Resolver);
    r->loop = &loop;
    ares_options opts{};
    // A board's address is a name as it is: no search domains of ours.
    opts.flags = ARES_FLAG_NOSEARCH;
    opts.sock_state_cb = socket_state;
    opts.sock_state_cb_data = r.get();
    // Two tries, the second twice as long: about `timeout_ms` in all.
    opts.tries = 2;
    // With 3000 ms the tries wait 1000 and 2000 ms, 3000 together. Below 3 ms the division gives
    // 0, so 1 is used instead.
    opts.timeout = timeout_ms / 3 > 0 ? timeout_ms / 3 : 1;
    const int mask = ARES_OPT_FLAGS | ARES_OPT_SOCK_STATE_CB | ARES_OPT_TRIES | ARES_OPT_TIMEOUTMS;
    if (const int s = ares_init_options(&r->channel, &opts, mask); s != ARES_SUCCESS) {
        // Null tells ResolverClose, which runs on this return, that there is no channel to
        // destroy.
        r->channel = nullptr;
        problem = std::string("the resolver: ") + ares_strerror(s);
        return nullptr;
    }
    if (!servers.empty()) {
        if (const int s = ares_set_servers_ports_csv(r->channel, servers.c_str());
            s != ARES_SUCCESS) {
            problem = "the resolver's servers '" + servers + "': " + ares_strerror(s);
            return nullptr;
        }
    }
    return r;
}

uint64_t lookup_start(Resolver& r, const std::string& host, int port, int timeout_ms,
                      LookupDone done) {
    const uint64_t id = r.next_id++;
    // The reference stays good while other lookups come and go, as std::map does not move its
    // entries.
    Resolver::Pending& p = r.pending[id];
    p.done = std::move(done);
    p.port = port;
    Resolver* self = &r;
    NetAddress numeric;
    if (lookup_numeric(host, port, numeric)) {
        p.timer = deliver_later(r, id, LookupStatus::kFound, {numeric});
        return id;
    }
    // Armed before c-ares is asked: an answer from within ares_getaddrinfo replaces this timer
    // with its delivery, and arming it afterwards would overwrite that.
    p.timer = event_loop_after(*r.loop, timeout_ms, [self, id] {
        const auto it = self->pending.find(id);
        if (it == self->pending.end()) return;
        LookupDone finish = std::move(it->second.done);
        self->pending.erase(it);
        finish(LookupStatus::kTimeout, {});
    });
    ares_addrinfo_hints hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Addresses keep the order they were answered in, which is the order callers see.
    hints.ai_flags = ARES_AI_NOSORT;
    // No service is named, so the addresses come back without a port and `answered` fills it in
    // from the entry.
    ares_getaddrinfo(r.channel, host.c_str(), nullptr, &hints, answered, new Asked{&r, id});
    schedule_timeouts(r);
    return id;
}

void lookup_cancel(Resolver& r, uint64_t& id) {
    // The c-ares query itself runs on; its answer will find no entry.
    const auto it = r.pending.find(id);
    if (it != r.pending.end()) {
        event_loop_cancel(*r.loop, it->second.timer);
        r.pending.erase(it);
    }
    id = 0;
}

bool lookup_numeric(const std::string& host, int port, NetAddress& address) {
    NetAddress a;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&a.storage);
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        a.length = sizeof(sockaddr_in);
    } else {
        std::string bare = host;
        if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']')
            bare = bare.substr(1, bare.size() - 2);
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&a.storage);
        if (inet_pton(AF_INET6, bare.c_str(), &v6->sin6_addr) != 1) return false;
        v6->sin6_family = AF_INET6;
        a.length = sizeof(sockaddr_in6);
    }
    // Needs the family set above to know which port field to write. `address` is assigned only
    // after a full success.
    set_port(a, port);
    address = a;
    return true;
}

std::string lookup_address_text(const NetAddress& address) {
    // Stays empty for a family that is neither IPv4 nor IPv6. The port is not part of the text.
    char text[INET6_ADDRSTRLEN] = "";
    if (address.storage.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&address.storage)->sin_addr, text,
                  sizeof text);
    else if (address.storage.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&address.storage)->sin6_addr,
                  text, sizeof text);
    return text;
}
