// The telnet protocol on a link (RFC 854), in one of three roles.
//
// Server: the program is served straight from a socket (inetd, systemd,
// socat) or handed a BBS's telnet socket. It offers to echo and to suppress
// go-ahead, so that a client leaves line mode by itself; asks for binary
// both ways, so that CP437 passes whole; and asks for the window's size and
// the terminal's type (its name, which tells the colours it takes).
// Whatever else the peer asks for or offers is refused.
//
// Door: a BBS runs the program on its standard input and output and has
// negotiated with its caller already; it may pass the caller's commands
// through. They are taken out of the input, and nothing is answered or
// offered: the options belong to the BBS.
//
// Client: the program calls a board (its liveness probe, and later a
// caller's call). It never offers an option first: some boards, and the
// mail programs that share their ports, hang up at a command they did not
// ask for. Asked, it agrees to the board echoing and suppressing go-ahead,
// and tells its terminal type and window size as the link was opened with
// (TelnetClientAnswers); everything else is refused, BINARY among it,
// which breaks some boards.
//
// In every role, commands can fall anywhere (inside a key's escape sequence
// too) and a read can end in the middle of one, so the state is kept
// between reads. Two kinds of input are never taken as keys: a
// subnegotiation past the library's buffer (16 KB) is dropped whole, up to
// its IAC SE or the next command; and compression (MCCP2, option 86) is
// never started, whatever the peer sends, as we never agree to it.
//
// Bytes only: what came from the wire goes in, keys' bytes and events come
// out; what is to be shown goes in, wire bytes come out. The protocol
// library's types stay inside telnet.cpp.
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct TelnetSession;  // the library's state, inside telnet.cpp

enum class TelnetRole {
    kServer,  ///< we negotiate with the caller, and double each 255 we send
    kDoor,    ///< the BBS negotiated: commands are only taken out of the input
    kClient,  ///< we called a board: we answer, offer nothing, and double each 255
};

/// What a client tells a board that asks: its terminal type and its
/// window's size. Each link keeps its own.
struct TelnetClientAnswers {
    std::string terminal_type = "ANSI";
    int cols = 80, rows = 25;
};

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
    /// The terminal type the client named (printable ASCII, at most
    /// kTerminalTypeMax characters), when it named one; "" otherwise.
    std::string terminal_type;
};

/// The longest terminal type kept; a longer one is cut.
inline constexpr size_t kTerminalTypeMax = 40;

/// Starts telnet on `link` in `role`; returns the opening offers to send
/// (none for a door).
std::string telnet_open(TelnetLink& link, TelnetRole role);

/// Starts telnet on `link` as a client that answers with `answers`.
/// Nothing is sent first: returns no bytes.
std::string telnet_open_client(TelnetLink& link, const TelnetClientAnswers& answers);

/// A client's window has a new size: what to tell the board now (its NAWS
/// subnegotiation, once the board has asked for the size; nothing before),
/// and what it is told if it asks later.
std::string telnet_client_resize(TelnetLink& link, int cols, int rows);

/// Takes bytes read from the wire. Without a session they are data as they are.
TelnetInput telnet_receive(TelnetLink& link, std::string_view wire);

/// The wire bytes that carry `data`: each 255 doubled for a server or a
/// client; as they are for a door or without a session.
std::string telnet_wrap(TelnetLink& link, std::string_view data);
