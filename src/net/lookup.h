// Name lookups that never hold up the event loop: c-ares, its sockets
// watched by the loop like any other. Only lookup.cpp sees c-ares' types.
// A numeric address (127.0.0.1, ::1, [::1]) never reaches the resolver.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/event_loop.h"

/// An address to connect to, its port filled in.
struct NetAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

enum class LookupStatus {
    kFound,    ///< at least one address
    kNoHost,   ///< no such name, or no address for it, or no server to ask
    kTimeout,  ///< no answer within the time given
};

using LookupDone = std::function<void(LookupStatus, std::vector<NetAddress>)>;

struct Resolver;  // c-ares' channel and the lookups in flight, inside lookup.cpp
struct ResolverClose {
    void operator()(Resolver* r) const;
};
using ResolverHandle = std::unique_ptr<Resolver, ResolverClose>;

/// A resolver on `loop`, asking the system's servers (resolv.conf, after
/// the hosts file), or `servers` ("127.0.0.1:5300", comma-separated) when
/// given: tests name one of their own on loopback. A lookup is given up by
/// c-ares too about `timeout_ms` after it starts. Null, with `problem`
/// said, when c-ares cannot start.
ResolverHandle lookup_open(EventLoop& loop, int timeout_ms, const std::string& servers,
                           std::string& problem);

/// Looks `host` up (a name, or a numeric address), for `port`. `done` is
/// called exactly once from the loop, never from within this call, unless
/// the lookup is cancelled first. Returns the lookup's id, never 0.
uint64_t lookup_start(Resolver& resolver, const std::string& host, int port, int timeout_ms,
                      LookupDone done);

/// Gives up lookup `id` (0, or one done, is no fault): its `done` is never
/// called. Sets `id` to 0.
void lookup_cancel(Resolver& resolver, uint64_t& id);

/// True when `host` is a numeric IPv4 or IPv6 address (IPv6 with or
/// without brackets), with it in `address` for `port`.
bool lookup_numeric(const std::string& host, int port, NetAddress& address);

/// The address as text, "127.0.0.1" or "::1", for messages and tests.
std::string lookup_address_text(const NetAddress& address);
