#include "console/keys.h"

#include <string_view>

#include "base/cp437.h"

namespace {

constexpr uint8_t kEsc = 27;

struct KeySeq {
    std::string_view bytes;  // what follows the ESC, with modifiers taken out
    uint8_t code;
    uint8_t scan;
};

// Every escape sequence that makes a key. Modified forms are looked up
// after normalise() has reduced them to the plain key's sequence.
constexpr KeySeq kKeySeqs[] = {
    // Cursor keys, normal (CSI) and application (SS3) mode.
    {"[A", 0, kScanUp},
    {"[B", 0, kScanDown},
    {"[C", 0, kScanRight},
    {"[D", 0, kScanLeft},
    {"OA", 0, kScanUp},
    {"OB", 0, kScanDown},
    {"OC", 0, kScanRight},
    {"OD", 0, kScanLeft},
    // rxvt: Shift+cursor as CSI a-d, Ctrl+cursor as SS3 a-d.
    {"[a", 0, kScanUp},
    {"[b", 0, kScanDown},
    {"[c", 0, kScanRight},
    {"[d", 0, kScanLeft},
    {"Oa", 0, kScanUp},
    {"Ob", 0, kScanDown},
    {"Oc", 0, kScanRight},
    {"Od", 0, kScanLeft},
    // Home and End: xterm and VTE (CSI and SS3 H, F; CSI H is also ANSI-BBS),
    // Linux console, screen and tmux (1~ 4~), rxvt (7~ 8~).
    {"[H", 0, kScanHome},
    {"[F", 0, kScanEnd},
    {"OH", 0, kScanHome},
    {"OF", 0, kScanEnd},
    {"[1~", 0, kScanHome},
    {"[4~", 0, kScanEnd},
    {"[7~", 0, kScanHome},
    {"[8~", 0, kScanEnd},
    // The editing keys, VT220 style.
    {"[2~", 0, kScanInsert},
    {"[3~", 0, kScanDelete},
    {"[5~", 0, kScanPgUp},
    {"[6~", 0, kScanPgDn},
    // ANSI-BBS terminal clients.
    {"[K", 0, kScanEnd},
    {"[V", 0, kScanPgUp},
    {"[U", 0, kScanPgDn},
    {"[@", 0, kScanInsert},
    // F1-F4 as VT100 PF1-PF4; xterm turns them into CSI P-S with a modifier.
    {"OP", 0, kScanF1},
    {"OQ", 0, kScanF1 + 1},
    {"OR", 0, kScanF1 + 2},
    {"OS", 0, kScanF1 + 3},
    {"[P", 0, kScanF1},
    {"[Q", 0, kScanF1 + 1},
    {"[R", 0, kScanF1 + 2},
    {"[S", 0, kScanF1 + 3},
    // Linux console F1-F5.
    {"[[A", 0, kScanF1},
    {"[[B", 0, kScanF1 + 1},
    {"[[C", 0, kScanF1 + 2},
    {"[[D", 0, kScanF1 + 3},
    {"[[E", 0, kScanF1 + 4},
    // VT220 function keys (rxvt, screen, tmux, the Linux console from F6).
    {"[11~", 0, kScanF1},
    {"[12~", 0, kScanF1 + 1},
    {"[13~", 0, kScanF1 + 2},
    {"[14~", 0, kScanF1 + 3},
    {"[15~", 0, kScanF1 + 4},
    {"[17~", 0, kScanF1 + 5},
    {"[18~", 0, kScanF1 + 6},
    {"[19~", 0, kScanF1 + 7},
    {"[20~", 0, kScanF1 + 8},
    {"[21~", 0, kScanF1 + 9},
    {"[23~", 0, kScanF11},
    {"[24~", 0, kScanF12},
    {"[Z", 0, kScanShiftTab},
    // Keypad in application mode: Enter, =, * + , - . / and 0-9.
    {"OM", 13, 0},
    {"OX", '=', 0},
    {"Oj", '*', 0},
    {"Ok", '+', 0},
    {"Ol", ',', 0},
    {"Om", '-', 0},
    {"On", '.', 0},
    {"Oo", '/', 0},
    {"Op", '0', 0},
    {"Oq", '1', 0},
    {"Or", '2', 0},
    {"Os", '3', 0},
    {"Ot", '4', 0},
    {"Ou", '5', 0},
    {"Ov", '6', 0},
    {"Ow", '7', 0},
    {"Ox", '8', 0},
    {"Oy", '9', 0},
};

// The PC scan codes of the letter keys, a to z, for Alt+letter.
constexpr uint8_t kLetterScans[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // a-m
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // n-z
};

KeyResult key(uint8_t code, size_t used) {
    return {KeyStatus::kKey, used, code, 0};
}
KeyResult ext_key(uint8_t scan, size_t used) {
    return {KeyStatus::kKey, used, 0, scan};
}
KeyResult skip(size_t used) {
    return {KeyStatus::kSkip, used, 0, 0};
}
constexpr KeyResult kNeedMore{};

bool is_letter(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_param(uint8_t c) {
    return c >= 0x30 && c <= 0x3F;
}
bool is_intermediate(uint8_t c) {
    return c >= 0x20 && c <= 0x2F;
}
bool is_final(uint8_t c) {
    return c >= 0x40 && c <= 0x7E;
}

bool is_number(std::string_view s) {
    if (s.empty() || s.size() > 3) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// xterm's modifier parameter: 1 plus the bits of Shift, Alt, Ctrl and Meta.
// Bounded so that a cursor position report seldom passes for a key.
bool is_modifier(std::string_view s) {
    if (!is_number(s)) return false;
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v >= 1 && v <= 16;
}

// The key of a complete, well-formed sequence; one not in the table is
// swallowed, so that a key this program has no use for does nothing.
KeyResult lookup(std::string_view seq, size_t used) {
    for (const KeySeq& k : kKeySeqs)
        if (k.bytes == seq) return {KeyStatus::kKey, used, k.code, k.scan};
    return skip(used);
}

// Looks up ESC `intro` params intermediates final as the plain key: the
// modifier parameter goes (CSI 5;3~ -> CSI 5~, CSI 1;5A and CSI 5A -> CSI A,
// SS3 1;2P -> SS3 P), and rxvt's $ ^ @ after a key number become ~.
KeyResult lookup_normalised(char intro, std::string_view params, std::string_view inter, char final,
                            size_t used) {
    if (inter.empty()) {
        if ((final == '$' || final == '^' || final == '@') && is_number(params)) final = '~';
        const size_t semi = params.find(';');
        if (semi != std::string_view::npos && is_modifier(params.substr(semi + 1)))
            params = params.substr(0, semi);
        if (final != '~' && is_modifier(params)) params = {};
    }
    char seq[kKeySeqMax];
    size_t n = 0;
    seq[n++] = intro;
    for (char c : params) seq[n++] = c;
    for (char c : inter) seq[n++] = c;
    seq[n++] = final;
    return lookup({seq, n}, used);
}

std::string_view bytes(const uint8_t* b, size_t from, size_t to) {
    return {reinterpret_cast<const char*>(b) + from, to - from};
}

// ESC [ parameters intermediates final. Cut off or broken, it is the Esc key
// and '[' on, read afresh.
KeyResult decode_csi(const uint8_t* b, size_t len, bool more) {
    const KeyResult broken = key(kEsc, 1);
    if (len < 3) return more ? kNeedMore : broken;
    if (b[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A-E
        if (len < 4) return more ? kNeedMore : broken;
        if (!is_final(b[3])) return broken;
        return lookup(bytes(b, 1, 4), 4);
    }
    size_t params_end = 0;  // where the parameter bytes end, once known
    for (size_t i = 2;; i++) {
        if (i >= kKeySeqMax) return skip(kKeySeqMax);
        if (i >= len) return more ? kNeedMore : broken;
        const uint8_t c = b[i];
        if (params_end == 0 && is_param(c)) continue;
        if (params_end == 0) {
            params_end = i;
            // rxvt ends modified editing and function keys with $ (Shift).
            if (c == '$' && is_number(bytes(b, 2, i)))
                return lookup_normalised('[', bytes(b, 2, i), {}, '$', i + 1);
        }
        if (is_intermediate(c)) continue;
        if (!is_final(c)) return broken;
        return lookup_normalised('[', bytes(b, 2, params_end), bytes(b, params_end, i),
                                 static_cast<char>(c), i + 1);
    }
}

// ESC O final, with the parameters some terminals put in for a modifier.
// Cut off or broken, it is Alt+O and what follows read afresh.
KeyResult decode_ss3(const uint8_t* b, size_t len, bool more) {
    const KeyResult broken = ext_key(kLetterScans['o' - 'a'], 2);
    for (size_t i = 2;; i++) {
        if (i >= kKeySeqMax) return skip(kKeySeqMax);
        if (i >= len) return more ? kNeedMore : broken;
        const uint8_t c = b[i];
        if (is_param(c)) continue;
        if (!is_final(c)) return broken;
        return lookup_normalised('O', bytes(b, 2, i), {}, static_cast<char>(c), i + 1);
    }
}

KeyResult decode_escape(const uint8_t* b, size_t len, bool more) {
    if (len < 2) return more ? kNeedMore : key(kEsc, 1);
    const uint8_t c = b[1];
    if (c == '[') return decode_csi(b, len, more);
    if (c == 'O') return decode_ss3(b, len, more);
    if (is_letter(c)) return ext_key(kLetterScans[(c | 0x20) - 'a'], 2);
    return key(kEsc, 1);
}

// One UTF-8 character as its CP437 code. Bad bytes are dropped one maximal
// bad prefix at a time, so that the byte which broke a sequence is read
// afresh.
KeyResult decode_utf8(const uint8_t* b, size_t len, bool more) {
    const uint8_t c = b[0];
    size_t n = 0;
    char32_t cp = 0;
    uint8_t lo = 0x80;  // the range of the second byte, which rules out
    uint8_t hi = 0xBF;  // overlong forms, surrogates and code points past U+10FFFF
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return skip(1);
    }
    for (size_t i = 1; i < n; i++) {
        if (i >= len) return more ? kNeedMore : skip(len);
        if (b[i] < lo || b[i] > hi) return skip(i);
        cp = (cp << 6) | (b[i] & 0x3F);
        lo = 0x80;
        hi = 0xBF;
    }
    const int ch = cp437_from_unicode(cp);
    // A PC glyph for a control code (a pasted ♪ or ☺) must not act as
    // Enter or a Ctrl key; neither may a character CP437 lacks.
    if (ch < 32 || ch == 127) {
        KeyResult refused = skip(n);
        refused.refused = true;
        return refused;
    }
    return key(static_cast<uint8_t>(ch), n);
}

KeyResult decode_byte(const KeyDecoder& d, const uint8_t* b, size_t len, bool more) {
    const uint8_t c = b[0];
    // A NUL passed on as code 0 would make the next key's code a scan code.
    if (c == 0) return skip(1);
    if (c == kEsc) return decode_escape(b, len, more);
    if (c == 127) return d.cp437_input ? ext_key(kScanDelete, 1) : key(8, 1);
    if (c < 0x80 || d.cp437_input) return key(c, 1);
    return decode_utf8(b, len, more);
}

}  // namespace

KeyResult key_decode(KeyDecoder& d, const uint8_t* buf, size_t len, bool more_may_come) {
    if (len == 0) return kNeedMore;
    const uint8_t c = buf[0];
    if (d.after_cr && (c == '\n' || c == 0)) {  // CR LF and telnet's CR NUL are one Enter
        d.after_cr = false;
        return skip(1);
    }
    const KeyResult r = decode_byte(d, buf, len, more_may_come);
    if (r.status != KeyStatus::kNeedMore) d.after_cr = c == '\r';
    return r;
}
