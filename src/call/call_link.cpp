#include "call/call_link.h"

#include <algorithm>

#include "base/cp437.h"
#include "base/unicode_text.h"
#include "console/palette.h"

namespace {

constexpr char kEsc = 0x1B;
constexpr char kCan = 0x18;
constexpr char kSub = 0x1A;
constexpr char kBell = 0x07;

// The SGR colour of a PC colour 0-7 (the two orders differ: PC 1 is blue,
// ANSI 1 red); the table is its own inverse.
char ansi_digit(int pc) {
    return static_cast<char>('0' + kPcAnsiColour[pc & 7]);
}

// The SGR that sets a cell's attribute, from a reset: the terminal's own
// grey on black left as its defaults, as a board that reset them meant.
std::string sgr_of_attr(uint8_t attr) {
    std::string s = "\x1b[0";
    if (attr & 0x08) s += ";1";
    if (attr & 0x80) s += ";5";
    if ((attr & 0x07) != kLightGrey) s += {';', '3', ansi_digit(attr & 0x07)};
    if ((attr >> 4 & 0x07) != kBlack) s += {';', '4', ansi_digit(attr >> 4 & 0x07)};
    return s + "m";
}

// The SGR that puts back the board's own state of the interpreter.
std::string sgr_of_state(const AnsiInterpreter& p) {
    std::string s = "\x1b[0";
    if (p.bright) s += ";1";
    if (p.blink) s += ";5";
    if (p.reverse) s += ";7";
    if (p.concealed) s += ";8";
    if (p.fg >= 8)
        s += {';', '9', ansi_digit(p.fg)};
    else if (p.fg != kLightGrey)
        s += {';', '3', ansi_digit(p.fg)};
    if (p.bg != kBlack) s += {';', '4', ansi_digit(p.bg)};
    return s + "m";
}

std::string cursor_to(int col, int row) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

// The shadow covers the terminal's rows: it knows the cursor too.
bool shadow_covers(const CallLink& l) {
    return l.rows <= kScreenRows;
}

void set_shadow_rows(CallLink& l) {
    l.shadow.rows = std::clamp(l.rows, 1, kScreenRows);
}

// A byte for the user's terminal, as its charset shows it.
void put_byte(const CallLink& l, std::string& out, char c) {
    const auto u = static_cast<unsigned char>(c);
    if (l.charset == Charset::kUtf8 && u >= 0x80)
        out += cp437_utf8(u);
    else
        out += c;
}

void put_held(CallLink& l, std::string& out) {
    for (const char c : l.held) put_byte(l, out, c);
    l.held.clear();
}

void text_byte(CallLink& l, std::string& out, char c);

// The byte after ESC: a control string is dropped, a CSI held to its
// final byte, anything else goes out with its ESC.
void escape_byte(CallLink& l, std::string& out, char c) {
    using E = CallLink::Escape;
    const auto u = static_cast<unsigned char>(c);
    if (l.held.size() == 1 && (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_')) {
        l.held.clear();
        l.escape = E::kString;
    } else if (l.held.size() == 1 && c == '[') {
        l.held += c;
        l.escape = E::kControl;
    } else if (c == kEsc) {
        put_held(l, out);
        l.held = c;
    } else if (u >= 0x20 && u <= 0x2F && l.held.size() < kCallSequenceMax) {
        l.held += c;  // an intermediate (ESC ( B): the next byte ends it
    } else if (u < 0x20 || u >= 0x80) {
        put_held(l, out);
        l.escape = E::kText;
        text_byte(l, out, c);
    } else {
        l.held += c;
        put_held(l, out);
        l.escape = E::kText;
    }
}

// A byte of a CSI: held to its final byte, then sent unless it asks the
// terminal for its window or its printer.
void control_byte(CallLink& l, std::string& out, char c) {
    using E = CallLink::Escape;
    const auto u = static_cast<unsigned char>(c);
    if (c == kEsc) {
        l.held = c;  // the sequence given up, another begun
        l.escape = E::kEscape;
    } else if (c == kCan || c == kSub) {
        l.held.clear();
        l.escape = E::kText;
    } else if (u >= 0x80) {
        l.held.clear();  // no sequence holds it: the sequence is broken
        l.escape = E::kText;
        text_byte(l, out, c);
    } else if (u >= 0x40 && u <= 0x7E) {
        l.held += c;
        if (c == 't' || c == 'i')
            l.held.clear();
        else
            put_held(l, out);
        l.escape = E::kText;
    } else if (l.held.size() >= kCallSequenceMax) {
        l.held.clear();
        l.escape = E::kDropping;
    } else {
        l.held += c;  // parameters, intermediates, and the controls a terminal acts on within
    }
}

void text_byte(CallLink& l, std::string& out, char c) {
    if (c == kEsc) {
        l.held = c;
        l.escape = CallLink::Escape::kEscape;
    } else {
        put_byte(l, out, c);
    }
}

void board_byte(CallLink& l, std::string& out, char c) {
    using E = CallLink::Escape;
    const auto u = static_cast<unsigned char>(c);
    switch (l.escape) {
        case E::kText: text_byte(l, out, c); break;
        case E::kEscape: escape_byte(l, out, c); break;
        case E::kControl: control_byte(l, out, c); break;
        case E::kDropping:
            if (c == kEsc) {
                l.held = c;
                l.escape = E::kEscape;
            } else if ((u >= 0x40 && u <= 0x7E) || c == kCan || c == kSub || u >= 0x80) {
                l.escape = E::kText;
            }
            break;
        case E::kString:
            if (c == kBell || c == kCan || c == kSub) l.escape = E::kText;
            if (c == kEsc) l.escape = E::kStringEscape;
            break;
        case E::kStringEscape:
            // ESC \ ends the string; ESC and anything else ends it and
            // begins a sequence of its own.
            if (c == '\\') {
                l.escape = E::kText;
            } else {
                l.held = kEsc;
                l.escape = E::kEscape;
                escape_byte(l, out, c);
            }
            break;
    }
}

// The code point of a whole UTF-8 character of `n` bytes.
char32_t utf8_code_point(std::string_view s, size_t n) {
    static constexpr unsigned char kLeadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
    char32_t cp = static_cast<unsigned char>(s[0]) & kLeadMask[n];
    for (size_t i = 1; i < n; i++) cp = cp << 6 | (static_cast<unsigned char>(s[i]) & 0x3F);
    return cp;
}

// How long the UTF-8 character that `lead` starts is; 0 for no lead byte.
size_t utf8_lead_length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// A byte of a UTF-8 terminal's character of 128 and over: its CP437 byte
// once the character is whole.
void utf8_byte(CallLink& l, std::string& out, unsigned char u) {
    if (l.partial.empty()) {
        if (utf8_lead_length(u) == 0) return;  // no character starts with it
        l.partial += static_cast<char>(u);
        return;
    }
    if ((u & 0xC0) != 0x80) {
        l.partial.clear();  // cut short: the new byte starts afresh
        utf8_byte(l, out, u);
        return;
    }
    l.partial += static_cast<char>(u);
    const size_t n = utf8_lead_length(static_cast<unsigned char>(l.partial[0]));
    if (l.partial.size() < n) return;
    if (utf8_length(l.partial) == n) {
        const int b = cp437_from_unicode(utf8_code_point(l.partial, n));
        out += b >= 0 ? static_cast<char>(b) : '?';
    }
    l.partial.clear();
}

}  // namespace

std::string call_link_open(CallLink& link, BoardKind kind, Charset charset,
                           const TelnetClientAnswers& answers) {
    link = CallLink{};
    link.charset = charset;
    link.cols = std::max(answers.cols, 1);
    link.rows = std::max(answers.rows, 1);
    // A terminal's stream, not a DOS file: LF only moves down.
    link.shadow_text.text_mode = false;
    set_shadow_rows(link);
    const std::string first = board_link_open(link.board, kind, answers);
    link.to_board += first.size();
    return first;
}

CallFromBoard call_link_from_board(CallLink& link, std::string_view wire) {
    CallFromBoard r;
    link.from_board += wire.size();
    BoardLinkInput in = board_link_receive(link.board, wire);
    r.to_board = std::move(in.reply);
    r.broken = in.broken;
    const std::string data = std::move(in.data);
    ansi_write(link.shadow_text, link.shadow, data);
    link.shadow.bells = 0;  // the terminal rings them itself
    r.to_user.reserve(link.charset == Charset::kUtf8 ? data.size() * 3 : data.size());
    for (const char c : data) board_byte(link, r.to_user, c);
    link.to_board += r.to_board.size();
    link.to_user += r.to_user.size();
    return r;
}

CallFromUser call_link_from_user(CallLink& link, std::string_view bytes) {
    CallFromUser r;
    std::string data;
    for (; r.used < bytes.size(); r.used++) {
        const char c = bytes[r.used];
        const auto u = static_cast<unsigned char>(c);
        if (c == kCallMenuKey) {
            r.menu = true;
            r.used++;
            break;
        }
        const bool after_cr = link.after_cr;
        link.after_cr = c == '\r';
        if (after_cr && (c == '\n' || c == '\0')) continue;
        if (c == '\r') {
            data += c;  // CR NUL on a telnet link (board_link_wrap)
        } else if (u >= 0x80 && link.charset == Charset::kUtf8) {
            utf8_byte(link, data, u);
            continue;
        } else {
            data += c;
        }
        link.partial.clear();
    }
    r.to_board = board_link_wrap(link.board, data);
    link.to_board += r.to_board.size();
    return r;
}

std::string call_link_resize(CallLink& link, int cols, int rows) {
    link.cols = std::max(cols, 1);
    link.rows = std::max(rows, 1);
    set_shadow_rows(link);
    if (link.board.kind != BoardKind::kTelnet) return "";
    std::string out = telnet_client_resize(link.board.telnet, link.cols, link.rows);
    link.to_board += out.size();
    return out;
}

std::string call_link_notice(const CallLink& link, std::string_view text) {
    // Beyond the shadow the terminal keeps the cursor itself (DECSC).
    std::string out = shadow_covers(link) ? ""
                                          : "\x1b"
                                            "7";
    out += cursor_to(1, link.rows);
    out += "\x1b[0;1;37;44m\x1b[2K";
    const size_t room = static_cast<size_t>(std::min(link.cols, kScreenCols) - 1);
    for (const char c : text.substr(0, room)) {
        // Glyphs only: a control byte in a board's name acts on nothing.
        const auto u = static_cast<unsigned char>(c);
        if (link.charset == Charset::kUtf8)
            out += u < 0x80 && !text_is_control(u) ? std::string(1, c) : cp437_utf8(u);
        else
            out += static_cast<char>(render_cp437_byte(u));
    }
    return out;
}

std::string call_link_give_back(const CallLink& link) {
    std::string out = cursor_to(1, link.rows);
    if (!shadow_covers(link)) {
        out +=
            "\x1b[0m\x1b[2K\x1b"
            "8";
        return out + sgr_of_state(link.shadow_text);
    }
    const Cell(&row)[kScreenCols] = link.shadow.cells[link.rows - 1];
    // The row's last cell is left blank in its colour: writing the last
    // cell of the last row scrolls the screen on a PC terminal program.
    const int shown = std::min(link.cols, kScreenCols);
    const int written = link.cols > kScreenCols ? shown : shown - 1;
    int attr = row[shown - 1].attr;
    out += sgr_of_attr(static_cast<uint8_t>(attr));
    out += "\x1b[K";
    for (int x = 0; x < written; x++) {
        const Cell& cell = row[x];
        if (cell.attr != attr) {
            attr = cell.attr;
            out += sgr_of_attr(cell.attr);
        }
        // Controls the board sent act on the terminal and showed nothing.
        const uint8_t ch = cell.ch < 0x20 || cell.ch == 0x7F ? ' ' : cell.ch;
        put_byte(link, out, static_cast<char>(ch));
    }
    out += cursor_to(link.shadow.x + 1, link.shadow.y + 1);
    return out + sgr_of_state(link.shadow_text);
}
