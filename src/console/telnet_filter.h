// The telnet filter: takes telnet commands (RFC 854) out of a door's input
// before the key decoder sees it.
//
// A BBS's telnet server may pass its client's commands through: option
// negotiation (IAC WILL/WONT/DO/DONT x), other commands (IAC NOP ...),
// subnegotiations (IAC SB ... IAC SE). They can fall anywhere, inside a
// key's escape sequence too, and a read can end in the middle of one, so
// the filter goes byte by byte and keeps its place between calls.
#pragma once

#include <cstddef>
#include <cstdint>

struct TelnetFilter {
    uint8_t state = 0;  ///< how far a command cut off by the last call has got; 0 outside one
};

/// Removes the telnet commands from `buf[0..len)` in place and returns how
/// many bytes are left. IAC IAC is the data byte 255. A subnegotiation ends
/// at IAC SE, or at any other command from a client that never closed it.
size_t telnet_filter(TelnetFilter& f, uint8_t* buf, size_t len);
