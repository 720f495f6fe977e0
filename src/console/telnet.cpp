#include "console/telnet.h"

#include <libtelnet.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char kIac = 255;

// A whole zlib stream of no data: what ends a decompression the library
// started on its own (see telnet_receive).
constexpr char kEmptyZlibStream[] = {'\x78', '\x9c', '\x03', '\x00',
                                     '\x00', '\x00', '\x00', '\x01'};

}  // namespace

struct TelnetSession {
    telnet_t* telnet = nullptr;
    TelnetRole role = TelnetRole::kServer;
    std::string* sent = nullptr;   ///< where the library's output goes now; null: dropped
    TelnetInput* input = nullptr;  ///< where received events go now; null: dropped
    bool after_iac = false;        ///< the last byte received was 255
    bool dropping = false;         ///< inside a subnegotiation too long to keep
    bool inflating = false;        ///< the library has started decompressing
    bool stopped = false;          ///< the library stopped reading after a subnegotiation
    TelnetClientAnswers answers;   ///< a client's: what it tells a board that asks
    bool naws_on = false;          ///< a client's: the board asked for the window's size
    ~TelnetSession() {
        if (telnet) telnet_free(telnet);
    }
};

namespace {

// What we agree to when the client asks: we echo and suppress go-ahead,
// binary either way, and we want its window size and terminal type.
// Everything else, MCCP compression among it, is refused.
constexpr telnet_telopt_t kServerOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT}, {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO}, {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},  {-1, 0, 0},
};

// A client's table, what it agrees to when the board asks; it never asks
// first. The board may echo and suppress go-ahead; we suppress go-ahead
// and tell our terminal type and window size. BINARY, ECHO on our side,
// compression and the rest are refused.
constexpr telnet_telopt_t kClientOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_NAWS, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

// A client tells its window's size once the board has asked for it.
void send_window_size(telnet_t* telnet, const TelnetClientAnswers& a) {
    const char size[4] = {static_cast<char>(a.cols >> 8), static_cast<char>(a.cols & 0xFF),
                          static_cast<char>(a.rows >> 8), static_cast<char>(a.rows & 0xFF)};
    telnet_subnegotiation(telnet, TELNET_TELOPT_NAWS, size, sizeof size);
}

void take_window_size(TelnetInput& in, const telnet_event_t& ev) {
    // Width and height, two bytes each; 0 means not known.
    if (ev.sub.telopt != TELNET_TELOPT_NAWS || ev.sub.size != 4) return;
    const auto* b = reinterpret_cast<const unsigned char*>(ev.sub.buffer);
    const int cols = b[0] << 8 | b[1];
    const int rows = b[2] << 8 | b[3];
    if (cols > 0 && rows > 0) {
        in.resized = true;
        in.cols = cols;
        in.rows = rows;
    }
}

// The first name the client gives is kept: asked again, a client names
// the next of its types, and the first is its best.
void take_terminal_type(TelnetInput& in, const telnet_event_t& ev) {
    if (ev.ttype.cmd != TELNET_TTYPE_IS || !ev.ttype.name) return;
    std::string name;
    for (const char* p = ev.ttype.name; *p && name.size() < kTerminalTypeMax; p++)
        if (*p > ' ' && *p < 0x7F) name += *p;
    if (!name.empty()) in.terminal_type = name;
}

// True for the warning that the library's subnegotiation buffer is full (or
// could not grow): it then goes back to data, and the rest of the
// subnegotiation would come out as keys. The function that warns says so:
// this version of the library leaves errcode unset, so it is never read.
bool subnegotiation_cut_short(const telnet_event_t::error_t& e) {
    return e.func && std::strcmp(e.func, "_buffer_byte") == 0;
}

void on_event(telnet_t* telnet, telnet_event_t* ev, void* user) {
    auto* s = static_cast<TelnetSession*>(user);
    switch (ev->type) {
        case TELNET_EV_DATA:
            if (s->input && !s->dropping) s->input->data.append(ev->data.buffer, ev->data.size);
            return;
        case TELNET_EV_SEND:
            if (s->sent) s->sent->append(ev->data.buffer, ev->data.size);
            break;
        case TELNET_EV_WARNING:
            if (subnegotiation_cut_short(ev->error)) s->dropping = true;
            return;
        case TELNET_EV_ERROR:
            if (s->input) s->input->broken = true;
            return;
        case TELNET_EV_COMPRESS:
            if (ev->compress.state == 1) s->inflating = s->stopped = true;
            break;
        case TELNET_EV_ENVIRON:
            // The library reads the rest of the piece again after
            // environment variables, as after compression.
            s->stopped = true;
            break;
        case TELNET_EV_SUBNEGOTIATION:
            if (s->input && s->role == TelnetRole::kServer) take_window_size(*s->input, *ev);
            break;
        case TELNET_EV_WILL:
            // The client will tell its terminal type: ask for it.
            if (s->role == TelnetRole::kServer && ev->neg.telopt == TELNET_TELOPT_TTYPE)
                telnet_ttype_send(telnet);
            break;
        case TELNET_EV_DO:
            // We agreed to tell the window's size: tell it.
            if (s->role == TelnetRole::kClient && ev->neg.telopt == TELNET_TELOPT_NAWS) {
                s->naws_on = true;
                send_window_size(telnet, s->answers);
            }
            break;
        case TELNET_EV_DONT:
            if (s->role == TelnetRole::kClient && ev->neg.telopt == TELNET_TELOPT_NAWS)
                s->naws_on = false;
            break;
        case TELNET_EV_TTYPE:
            if (s->input && s->role == TelnetRole::kServer) take_terminal_type(*s->input, *ev);
            if (s->role == TelnetRole::kClient && ev->ttype.cmd == TELNET_TTYPE_SEND)
                telnet_ttype_is(telnet, s->answers.terminal_type.c_str());
            break;
        default: break;
    }
    // Any command the library reports ends a subnegotiation being dropped:
    // IAC SE, or another from a peer that never closed it (a repeated
    // agreement, which it takes silently, does not).
    if (s->input) s->dropping = false;
}

// Feeds `wire` to the library, then, if it has just started decompressing
// (a peer's IAC SB COMPRESS2 IAC SE), ends that at once.
void receive_piece(TelnetSession& s, std::string_view wire) {
    telnet_recv(s.telnet, wire.data(), wire.size());
    if (s.inflating) {
        // The library starts decompressing at the end of that
        // subnegotiation, whether or not compression was agreed, and has
        // taken nothing since (the piece ended there). A whole empty stream
        // ends it cleanly, and what follows is read as it is.
        std::string* sent = s.sent;
        TelnetInput* input = s.input;
        s.sent = nullptr;
        s.input = nullptr;
        telnet_recv(s.telnet, kEmptyZlibStream, sizeof kEmptyZlibStream);
        s.sent = sent;
        s.input = input;
        s.inflating = false;
    }
    if (!s.stopped) return;
    s.stopped = false;
    // A subnegotiation cut short by another command than SE: the library
    // stopped just after that command's IAC, before its byte, which would
    // otherwise come out as a key.
    const char last = wire.back();
    if (last != static_cast<char>(TELNET_SE)) telnet_recv(s.telnet, &last, 1);
}

}  // namespace

std::string telnet_open(TelnetLink& link, TelnetRole role) {
    link.session = std::make_shared<TelnetSession>();
    TelnetSession& s = *link.session;
    s.role = role;
    std::string out;
    if (role == TelnetRole::kDoor) {
        // Proxy mode: commands are reported, never answered.
        s.telnet = telnet_init(nullptr, on_event, TELNET_FLAG_PROXY, &s);
        return out;
    }
    s.telnet = telnet_init(kServerOptions, on_event, 0, &s);
    if (!s.telnet) return out;
    s.sent = &out;
    telnet_negotiate(s.telnet, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(s.telnet, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(s.telnet, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(s.telnet, TELNET_DO, TELNET_TELOPT_BINARY);
    telnet_negotiate(s.telnet, TELNET_DO, TELNET_TELOPT_NAWS);
    telnet_negotiate(s.telnet, TELNET_DO, TELNET_TELOPT_TTYPE);
    s.sent = nullptr;
    return out;
}

std::string telnet_open_client(TelnetLink& link, const TelnetClientAnswers& answers) {
    link.session = std::make_shared<TelnetSession>();
    TelnetSession& s = *link.session;
    s.role = TelnetRole::kClient;
    // What goes on the wire is printable ASCII and sizes that fit the
    // option's two bytes: the names come from a user's environment.
    std::string name;
    for (char c : answers.terminal_type)
        if (c > ' ' && c < 0x7F && name.size() < kTerminalTypeMax) name += c;
    if (!name.empty()) s.answers.terminal_type = name;
    s.answers.cols = std::clamp(answers.cols, 1, 0xFFFF);
    s.answers.rows = std::clamp(answers.rows, 1, 0xFFFF);
    s.telnet = telnet_init(kClientOptions, on_event, 0, &s);
    return "";
}

std::string telnet_client_resize(TelnetLink& link, int cols, int rows) {
    std::string out;
    if (!link.session || !link.session->telnet || link.session->role != TelnetRole::kClient)
        return out;
    TelnetSession& s = *link.session;
    s.answers.cols = std::clamp(cols, 1, 0xFFFF);
    s.answers.rows = std::clamp(rows, 1, 0xFFFF);
    if (!s.naws_on) return out;
    s.sent = &out;
    send_window_size(s.telnet, s.answers);
    s.sent = nullptr;
    return out;
}

TelnetInput telnet_receive(TelnetLink& link, std::string_view wire) {
    TelnetInput in;
    if (!link.session || !link.session->telnet) {
        in.data = wire;
        return in;
    }
    TelnetSession& s = *link.session;
    // A door's BBS owns the negotiation: nothing goes back from us.
    s.sent = s.role != TelnetRole::kDoor ? &in.reply : nullptr;
    s.input = &in;
    // Pieces end after each byte that follows a 255, so that a
    // subnegotiation's end is always the end of a piece and a decompression
    // the library starts there has taken nothing yet.
    size_t from = 0;
    for (size_t i = 0; i < wire.size(); i++) {
        const bool ends_command = s.after_iac;
        s.after_iac = static_cast<unsigned char>(wire[i]) == kIac;
        if (ends_command) {
            receive_piece(s, wire.substr(from, i + 1 - from));
            from = i + 1;
        }
    }
    if (from < wire.size()) receive_piece(s, wire.substr(from));
    s.sent = nullptr;
    s.input = nullptr;
    return in;
}

std::string telnet_wrap(TelnetLink& link, std::string_view data) {
    if (!link.session || !link.session->telnet || link.session->role == TelnetRole::kDoor)
        return std::string(data);
    TelnetSession& s = *link.session;
    std::string out;
    s.sent = &out;
    telnet_send(s.telnet, data.data(), data.size());
    s.sent = nullptr;
    return out;
}
