#include "console/ansi.h"

#include <algorithm>

#include "console/palette.h"

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kCan = 0x18;
constexpr uint8_t kSub = 0x1A;

using State = AnsiInterpreter::State;

/// Parameter `i` of the CSI under way, at least `min`; `def` when it was
/// left out or empty.
int param(const AnsiInterpreter& p, int i, int min, int def) {
    if (i >= std::min(p.param_count, AnsiInterpreter::kMaxParams) || p.params[i] < 0) return def;
    return std::max(p.params[i], min);
}

// ESC[s and ESC 7 keep the cursor; ESC[u and ESC 8 bring it back.
void save_cursor(AnsiInterpreter& p, const Screen& s) {
    p.saved_x = s.x;
    p.saved_y = s.y;
}
void restore_cursor(const AnsiInterpreter& p, Screen& s) {
    s.x = p.saved_x;
    s.y = p.saved_y;
}

void compose_attr(AnsiInterpreter& p) {
    // Brightness belongs to the foreground even when reversed, as blink
    // stays bit 7: the PC has no bright backgrounds with blink enabled.
    bool intense = p.bright || p.fg >= 8;
    uint8_t fg = p.fg & 7;
    uint8_t f = p.reverse ? p.bg : fg;
    uint8_t b = p.reverse ? fg : p.bg;
    if (p.concealed) {
        f = b;
        intense = false;
    }
    p.attr = static_cast<uint8_t>(f | (intense ? 0x08 : 0) | b << 4 | (p.blink ? 0x80 : 0));
}

void sgr_reset(AnsiInterpreter& p) {
    p.fg = 7;
    p.bg = 0;
    p.bright = p.blink = p.reverse = p.concealed = false;
}

void sgr(AnsiInterpreter& p) {
    int n = std::min(p.param_count, AnsiInterpreter::kMaxParams);
    if (n == 0) sgr_reset(p);
    for (int i = 0; i < n; i++) {
        int v = param(p, i, 0, 0);
        if (v >= 30 && v <= 37) {
            p.fg = kPcAnsiColour[v - 30];
        } else if (v >= 40 && v <= 47) {
            p.bg = kPcAnsiColour[v - 40];
        } else if (v >= 90 && v <= 97) {
            p.fg = kPcAnsiColour[v - 90] | 8;
        } else if (v >= 100 && v <= 107) {
            p.bg = kPcAnsiColour[v - 100];  // no bright backgrounds: bit 7 is blink
        } else {
            switch (v) {
                case 0: sgr_reset(p); break;
                case 1: p.bright = true; break;
                case 5:
                case 6: p.blink = true; break;
                case 7: p.reverse = true; break;
                case 8: p.concealed = true; break;
                case 22: p.bright = false; break;
                case 25: p.blink = false; break;
                case 27: p.reverse = false; break;
                case 28: p.concealed = false; break;
                case 39: p.fg = 7; break;
                case 49: p.bg = 0; break;
                case 38:
                case 48: {
                    // Extended colours have no PC equivalent; skip their
                    // arguments so they are not read as attributes.
                    int kind = param(p, i + 1, 0, 0);
                    if (kind == 5)
                        i += 2;
                    else if (kind == 2)
                        i += 4;
                    break;
                }
                default: break;
            }
        }
    }
    compose_attr(p);
}

void csi_dispatch(AnsiInterpreter& p, Screen& s, uint8_t final) {
    const int here = s.y * kScreenCols + s.x;
    const int bottom = screen_bottom(s);
    const int last = kScreenCols * (bottom + 1) - 1;
    switch (final) {
        case 'H':
        case 'f':
            s.y = std::min(param(p, 0, 1, 1), bottom + 1) - 1;
            s.x = std::min(param(p, 1, 1, 1), kScreenCols) - 1;
            break;
        case 'A': s.y = std::max(s.y - param(p, 0, 1, 1), 0); break;
        case 'B': s.y = std::min(s.y + param(p, 0, 1, 1), bottom); break;
        case 'C': s.x = std::min(s.x + param(p, 0, 1, 1), kScreenCols - 1); break;
        case 'D': s.x = std::max(s.x - param(p, 0, 1, 1), 0); break;
        case 's': save_cursor(p, s); break;
        case 'u': restore_cursor(p, s); break;
        case 'J':
            switch (param(p, 0, 0, 0)) {
                case 0: screen_erase(s, here, last, p.attr); break;
                case 1: screen_erase(s, 0, here, p.attr); break;
                case 2:
                    screen_clear(s, p.attr);  // ANSI.SYS homes the cursor too
                    break;
                default: break;
            }
            break;
        case 'K': {
            const int line = s.y * kScreenCols;
            switch (param(p, 0, 0, 0)) {
                case 0: screen_erase(s, here, line + kScreenCols - 1, p.attr); break;
                case 1: screen_erase(s, line, here, p.attr); break;
                case 2: screen_erase(s, line, line + kScreenCols - 1, p.attr); break;
                default: break;
            }
            break;
        }
        case 'm': sgr(p); break;
        default: break;  // modes, reports, scroll regions...: nothing here
    }
}

/// Acts on the controls that work in text and inside sequences alike;
/// false for any other byte.
bool execute_control(AnsiInterpreter& p, Screen& s, uint8_t ch) {
    switch (ch) {
        case 10:
            // Text mode: 10 goes out as 13 10.
            if (p.text_mode) screen_put_char(s, 13, p.attr);
            screen_put_char(s, 10, p.attr);
            return true;
        case 13:
        case 8:
        case 7: screen_put_char(s, ch, p.attr); return true;
        case 9: {
            // DOS expanded a tab into blanks; stopping at column 80 keeps a
            // tab from pushing the rest of a line onto the next row.
            int stop = std::min((s.x / 8 + 1) * 8, kScreenCols - 1);
            while (s.x < stop) screen_put_glyph(s, ' ', p.attr);
            return true;
        }
        default: return false;
    }
}

void escape_enter(AnsiInterpreter& p) {
    p.state = State::kEscape;
    p.intermediate = false;
}

void csi_enter(AnsiInterpreter& p) {
    p.state = State::kCsi;
    std::fill(std::begin(p.params), std::end(p.params), -1);
    p.param_count = 0;
    p.private_marker = false;
    p.intermediate = false;
    p.malformed = false;
    p.sequence_length = 2;
}

void csi_digit(AnsiInterpreter& p, int digit) {
    if (p.param_count == 0) p.param_count = 1;
    if (p.param_count > AnsiInterpreter::kMaxParams) return;
    int& v = p.params[p.param_count - 1];
    v = std::min(std::max(v, 0) * 10 + digit, AnsiInterpreter::kMaxParamValue);
}

void csi_separator(AnsiInterpreter& p) {
    if (p.param_count == 0) p.param_count = 1;  // the empty first parameter
    if (p.param_count <= AnsiInterpreter::kMaxParams) p.param_count++;
}

/// The byte after ESC (or after ESC and intermediates).
void escape_byte(AnsiInterpreter& p, Screen& s, uint8_t ch) {
    if (ch >= 0x20 && ch <= 0x2F) {
        p.intermediate = true;  // ESC ( B and the like end at the next byte
        return;
    }
    p.state = State::kGround;
    if (p.intermediate) return;
    switch (ch) {
        case '[': csi_enter(p); break;
        case ']':
        case 'P':
        case 'X':
        case '^':
        case '_': p.state = State::kString; break;
        case '7': save_cursor(p, s); break;
        case '8': restore_cursor(p, s); break;
        default: break;  // ESC c, ESC D, ESC M...: swallowed
    }
}

void csi_byte(AnsiInterpreter& p, Screen& s, uint8_t ch) {
    if (++p.sequence_length > AnsiInterpreter::kMaxSequence) p.malformed = true;
    if (ch >= '0' && ch <= '9') {
        if (p.intermediate) p.malformed = true;
        csi_digit(p, ch - '0');
    } else if (ch == ';') {
        if (p.intermediate) p.malformed = true;
        csi_separator(p);
    } else if (ch == ':') {
        p.malformed = true;  // sub-parameters mean nothing to ANSI.SYS
    } else if (ch >= 0x3C && ch <= 0x3F) {
        if (p.param_count > 0 || p.private_marker || p.intermediate) p.malformed = true;
        p.private_marker = true;
    } else if (ch >= 0x20 && ch <= 0x2F) {
        p.intermediate = true;
    } else {
        p.state = State::kGround;
        if (!p.malformed && !p.private_marker && !p.intermediate) csi_dispatch(p, s, ch);
    }
}

void path_byte(AnsiInterpreter& p, Screen& s, uint8_t ch) {
    if (p.state == State::kGround) {
        if (ch == kEsc)
            escape_enter(p);
        else if (!execute_control(p, s, ch))
            screen_put_glyph(s, ch, p.attr);
        return;
    }

    if (p.state == State::kString || p.state == State::kStringEscape) {
        if (p.state == State::kStringEscape && ch != kEsc) {
            // ESC \ is the terminator; ESC and anything else ends the string
            // and starts a new sequence with that byte.
            p.state = State::kGround;
            if (ch != '\\') {
                escape_enter(p);
                path_byte(p, s, ch);
            }
            return;
        }
        if (ch == 7 || ch == kCan || ch == kSub)
            p.state = State::kGround;
        else if (ch == kEsc)
            p.state = State::kStringEscape;
        return;  // the string's text is never kept: nothing here uses it
    }

    // In an escape or CSI.
    if (ch == kEsc) {
        escape_enter(p);
    } else if (ch == kCan || ch == kSub) {
        p.state = State::kGround;
    } else if (ch >= 0x80) {
        p.state = State::kGround;  // not part of any sequence: end it, drop the byte
    } else if (ch < 0x20 || ch == 0x7F) {
        execute_control(p, s, ch);  // as a VT does; other controls are dropped
    } else if (p.state == State::kEscape) {
        escape_byte(p, s, ch);
    } else {
        csi_byte(p, s, ch);
    }
}

}  // namespace

void ansi_write(AnsiInterpreter& path, Screen& screen, std::string_view bytes) {
    for (char c : bytes) path_byte(path, screen, static_cast<uint8_t>(c));
}
