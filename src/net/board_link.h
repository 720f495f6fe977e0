// The link to a board, as the probe and the call both speak it once the
// connection is made: Telnet as a client of the console's one telnet
// module, RLogin after its handshake, or the bytes as they come (Raw, an
// SSH server's version line). Bytes only: what came from the board goes
// in, what it is to get comes out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/telnet.h"

enum class BoardKind { kTelnet, kRaw, kRLogin, kSsh };

/// The kind an advertisement's connection type names (any case, blanks
/// and '-' ignored): Telnet; Raw; RLogin (and RLoginReversed); SSH (and
/// SSHNA). False for any other (Modem, TelnetS, ...).
bool board_link_kind_of(std::string_view type, BoardKind& kind);

/// The longest host name a lookup takes (RFC 1035's 253 characters).
inline constexpr size_t kHostMax = 253;

/// Why `host` and `port` cannot be reached, in a few words, or "" when they
/// can: empty, longer than kHostMax, blanks or control bytes in it, or a
/// port outside 1-65535.
std::string board_link_problem(std::string_view host, long port);

struct BoardLink {
    BoardKind kind = BoardKind::kTelnet;
    TelnetLink telnet;          ///< the board's own telnet session, its options its own
    bool rlogin_acked = false;  ///< RLogin's acknowledging NUL has come
};

/// Starts `link` to a board of `kind`, once connected. Returns the bytes to
/// send first: RLogin's handshake (RFC 1282), which names no user of ours
/// and gives `answers.terminal_type` (printable, lower case; "ansi" when
/// it has none) with a speed; nothing for the others (a telnet client
/// never offers first).
std::string board_link_open(BoardLink& link, BoardKind kind, const TelnetClientAnswers& answers);

/// What a piece of the board's bytes held.
struct BoardLinkInput {
    std::string data;     ///< the board's own bytes: telnet taken out, RLogin's NUL gone
    std::string reply;    ///< telnet's answers, to send back at once
    bool broken = false;  ///< the board broke the telnet protocol beyond repair
};

/// Takes bytes the board sent.
BoardLinkInput board_link_receive(BoardLink& link, std::string_view wire);

/// `data` as the board is to get it: each 255 doubled and a CR sent as CR
/// NUL on a telnet link (binary mode is never agreed), as it is otherwise.
std::string board_link_wrap(BoardLink& link, std::string_view data);
