#include "console/telnet_filter.h"

namespace {

constexpr uint8_t kIac = 255;
constexpr uint8_t kSb = 250;
constexpr uint8_t kWill = 251;
constexpr uint8_t kDont = 254;

enum State : uint8_t {
    kData,
    kCommand,  // after IAC
    kOption,   // after IAC WILL, WONT, DO or DONT
    kSub,      // inside IAC SB ... IAC SE
    kSubIac,   // inside it, after IAC
};

}  // namespace

size_t telnet_filter(TelnetFilter& f, uint8_t* buf, size_t len) {
    size_t out = 0;
    for (size_t i = 0; i < len; i++) {
        const uint8_t c = buf[i];
        switch (f.state) {
            case kData:
                if (c == kIac)
                    f.state = kCommand;
                else
                    buf[out++] = c;
                continue;
            case kOption: f.state = kData; continue;
            case kSub:
                if (c == kIac) f.state = kSubIac;
                continue;
            case kSubIac:
                if (c == kIac) {  // a 255 in the subnegotiation's data
                    f.state = kSub;
                    continue;
                }
                break;  // IAC SE, or another command that ends it
            default: break;
        }
        // c follows an IAC.
        f.state = kData;
        if (c == kIac)
            buf[out++] = kIac;
        else if (c == kSb)
            f.state = kSub;
        else if (c >= kWill && c <= kDont)
            f.state = kOption;
    }
    return out;
}
