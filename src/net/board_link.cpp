/*
 * Translates between a board's wire bytes and plain data for each kind of connection, leaving the
 * sending and receiving to the caller. board_link_open must come first: it resets the link, sets
 * the kind that board_link_receive and board_link_wrap branch on, and returns the greeting to
 * send. The link keeps the telnet state and rlogin_acked between calls, so it serves one
 * connection, with its bytes given in the order they came.
 */
#include "net/board_link.h"

#include <string>

#include "base/strings.h"

namespace {

// RLogin's names: no caller's name goes to another system, which asks for
// its own login; the speed is what a telnet client says of a fast line.
constexpr const char* kRloginUser = "dialboard";
constexpr const char* kRloginSpeed = "/38400";

}  // namespace

bool board_link_kind_of(std::string_view type, BoardKind& kind) {
    std::string w;
    // "RLogin-Reversed" becomes "rloginreversed" here. The whole word must then match, so
    // "TelnetS" is not taken for telnet.
    for (const char c : type)
        if (c != ' ' && c != '-' && c != '\t') w += c;
    w = lower(w);
    struct Name {
        const char* name;
        BoardKind kind;
    };
    static constexpr Name kNames[] = {
        {"telnet", BoardKind::kTelnet}, {"raw", BoardKind::kRaw},
        {"rlogin", BoardKind::kRLogin}, {"rloginreversed", BoardKind::kRLogin},
        {"ssh", BoardKind::kSsh},       {"sshna", BoardKind::kSsh},
    };
    for (const Name& n : kNames) {
        if (w == n.name) {
            kind = n.kind;
            return true;
        }
    }
    // `kind` is left as the caller had it.
    return false;
}

std::string board_link_problem(std::string_view host, long port) {
    if (host.empty()) return "no address";
    if (host.size() > kHostMax)
        return "an address of " + std::to_string(host.size()) + " bytes, past the " +
               std::to_string(kHostMax) + " a name may have";
    for (const char c : host) {
        // Where char is signed, a byte from 0x80 up would be negative and count as a control
        // character without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (u <= ' ' || u == 0x7F) return "blanks or control characters in the address";
    }
    if (port < 1 || port > 65535) return "a port outside 1-65535";
    return "";
}

std::string board_link_open(BoardLink& link, BoardKind kind, const TelnetClientAnswers& answers) {
    link = BoardLink{};
    link.kind = kind;
    if (kind == BoardKind::kTelnet) return telnet_open_client(link.telnet, answers);
    if (kind != BoardKind::kRLogin) return "";
    // NUL, then the user here, the user there and the terminal with its
    // speed, each ended by NUL.
    std::string type;
    // '/' is dropped because it parts the terminal from its speed: "VT/100" is sent as
    // "vt100/38400".
    for (const char c : answers.terminal_type)
        if (c > ' ' && c < 0x7F && c != '/' && type.size() < kTerminalTypeMax) type += c;
    // Built by count, since a "\0" literal would give an empty string.
    std::string hello(1, '\0');
    for (const std::string& field :
         {std::string(kRloginUser), std::string(kRloginUser),
          (type.empty() ? std::string("ansi") : lower(type)) + kRloginSpeed}) {
        hello += field;
        hello += '\0';
    }
    return hello;
}

BoardLinkInput board_link_receive(BoardLink& link, std::string_view wire) {
    BoardLinkInput in;
    if (link.kind == BoardKind::kTelnet) {
        TelnetInput t = telnet_receive(link.telnet, wire);
        in.data = std::move(t.data);
        in.reply = std::move(t.reply);
        in.broken = t.broken;
    } else {
        in.data = wire;
    }
    // RLogin's first byte is the board's NUL that acknowledges the handshake.
    if (link.kind == BoardKind::kRLogin && !link.rlogin_acked && !in.data.empty()) {
        // Set by the first data to come, whether or not it begins with NUL, so a later NUL is kept
        // as the board's own. "\0Hi" gives "Hi", and an empty piece leaves the wait on.
        link.rlogin_acked = true;
        if (in.data[0] == '\0') in.data.erase(0, 1);
    }
    return in;
}

std::string board_link_wrap(BoardLink& link, std::string_view data) {
    if (link.kind != BoardKind::kTelnet) return std::string(data);
    std::string out;
    out.reserve(data.size() + 1);
    // The NUL goes in before telnet_wrap sees the data: "A\r" becomes the three bytes A, CR, NUL.
    for (const char c : data) {
        out += c;
        if (c == '\r') out += '\0';
    }
    return telnet_wrap(link.telnet, out);
}
