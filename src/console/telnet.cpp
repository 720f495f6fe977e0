#include "console/telnet.h"

#include <libtelnet.h>

struct TelnetSession {
    telnet_t* telnet = nullptr;
    std::string* sent = nullptr;   ///< where the library's output goes now
    TelnetInput* input = nullptr;  ///< where received events go now
    ~TelnetSession() {
        if (telnet) telnet_free(telnet);
    }
};

namespace {

// What we agree to when the client asks: we echo and suppress go-ahead,
// binary either way, and we want its window size.
constexpr telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};

void on_event(telnet_t*, telnet_event_t* ev, void* user) {
    auto* s = static_cast<TelnetSession*>(user);
    switch (ev->type) {
        case TELNET_EV_SEND:
            if (s->sent) s->sent->append(ev->data.buffer, ev->data.size);
            break;
        case TELNET_EV_DATA:
            if (s->input) s->input->data.append(ev->data.buffer, ev->data.size);
            break;
        case TELNET_EV_SUBNEGOTIATION:
            // NAWS: width and height, two bytes each; 0 means not known.
            if (s->input && ev->sub.telopt == TELNET_TELOPT_NAWS && ev->sub.size == 4) {
                const auto* b = reinterpret_cast<const unsigned char*>(ev->sub.buffer);
                const int cols = b[0] << 8 | b[1];
                const int rows = b[2] << 8 | b[3];
                if (cols > 0 && rows > 0) {
                    s->input->resized = true;
                    s->input->cols = cols;
                    s->input->rows = rows;
                }
            }
            break;
        case TELNET_EV_ERROR:
            if (s->input) s->input->broken = true;
            break;
        default: break;
    }
}

}  // namespace

std::string telnet_open(TelnetLink& link) {
    link.session = std::make_shared<TelnetSession>();
    TelnetSession& s = *link.session;
    s.telnet = telnet_init(kOptions, on_event, 0, &s);
    std::string out;
    if (!s.telnet) return out;
    s.sent = &out;
    telnet_negotiate(s.telnet, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(s.telnet, TELNET_WILL, TELNET_TELOPT_SGA);
    telnet_negotiate(s.telnet, TELNET_WILL, TELNET_TELOPT_BINARY);
    telnet_negotiate(s.telnet, TELNET_DO, TELNET_TELOPT_BINARY);
    telnet_negotiate(s.telnet, TELNET_DO, TELNET_TELOPT_NAWS);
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
    s.sent = &in.reply;
    s.input = &in;
    telnet_recv(s.telnet, wire.data(), wire.size());
    s.sent = nullptr;
    s.input = nullptr;
    return in;
}

std::string telnet_wrap(TelnetLink& link, std::string_view data) {
    if (!link.session || !link.session->telnet) return std::string(data);
    TelnetSession& s = *link.session;
    std::string out;
    s.sent = &out;
    telnet_send(s.telnet, data.data(), data.size());
    s.sent = nullptr;
    return out;
}
