// The telnet protocol on the caller's link, for a program served straight
// from a socket (inetd, systemd, socat) with no BBS in front. It offers to
// echo and to suppress go-ahead, so that a client leaves line mode by
// itself; asks for binary both ways, so that CP437 passes whole; and asks
// for the window's size.
//
// Bytes only: what came from the wire goes in, keys' bytes and events come
// out; what is to be shown goes in, wire bytes come out. The protocol
// library's types stay inside telnet.cpp.
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct TelnetSession;  // the library's state, inside telnet.cpp

struct TelnetLink {
    std::shared_ptr<TelnetSession> session;  ///< null: no telnet on this link
};

/// What a piece of input held.
struct TelnetInput {
    std::string data;   ///< the caller's bytes, commands taken out, IAC IAC as one 255
    std::string reply;  ///< bytes to send back at once (answers to negotiation)
    bool resized = false;
    int cols = 0, rows = 0;  ///< the window's size, when resized
    bool broken = false;     ///< the peer broke the protocol beyond repair
};

/// Starts telnet on `link`; returns the opening offers to send.
std::string telnet_open(TelnetLink& link);

/// Takes bytes read from the wire.
TelnetInput telnet_receive(TelnetLink& link, std::string_view wire);

/// The wire bytes that carry `data` (each 255 doubled).
std::string telnet_wrap(TelnetLink& link, std::string_view data);
