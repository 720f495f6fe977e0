/*
 * Runs byte strings through the telnet layer and the key decoder and compares the key values that
 * come out, first with fixed expectations and then with the decoder's own answer for the uncut
 * input. A decode starts from a new pair of telnet and decoder states. The input goes in piece by
 * piece: telnet takes out its commands, what remains joins a pending buffer, and the decoder is
 * called until that buffer is empty or it asks for more. Both states have to live across the
 * pieces of one input, since a CR or a half-read command in one piece decides what the next one
 * means.
 */
#include "console/keys.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/telnet.h"

using namespace std::string_literals;

namespace {

// Key values as the program reads them: an extended key is 0 then its scan code.
using Keys = std::vector<int>;

// The two switches are independent, and initialisers give them in this order: character set first,
// then telnet.
struct Mode {
    bool cp437 = false;
    bool telnet = false;
};

constexpr Mode kUtf8{};
constexpr Mode kCp437{true, false};
constexpr Mode kTelnet{false, true};
constexpr Mode kTelnetCp437{true, true};

// The decoder as a door runs it: over telnet, the telnet module goes in front.
struct Input {
    // Holds what must be remembered between reads, such as after_cr here. Use one Input for one
    // input string: a CR left over from an earlier string would swallow an LF or NUL at the start
    // of the next.
    KeyDecoder decoder;
    TelnetLink telnet;
};

Input decoder_for(Mode m) {
    Input d;
    d.decoder.cp437_input = m.cp437;
    // Without this call the bytes still pass through telnet_receive in decode_pieces, and the
    // table expects them to come out unchanged then: FF FB 01 gives three CP437 keys.
    if (m.telnet) telnet_open(d.telnet, TelnetRole::kDoor);
    return d;
}

// Feeds `in` to `d` cut at the offsets `cuts` (ascending), keeping the bytes
// not yet decoded for the next piece as the I/O layer does. More may come
// after every piece but the last, unless `timeout_each`. Each call gets a
// buffer of exactly the pending size, so that ASan sees any read past it.
Keys decode_pieces(Input& d, const std::string& in, const std::vector<size_t>& cuts,
                   bool timeout_each = false) {
    Keys keys;
    std::string pending;
    size_t from = 0;
    // One more round than there are cuts, because the last piece runs from the last cut to the
    // end. "\r\na" with the cut 1 gives "\r" and "\na"; with no cuts the whole input is a single
    // piece.
    for (size_t p = 0; p <= cuts.size(); p++) {
        const size_t to = p < cuts.size() ? cuts[p] : in.size();
        const bool more = p < cuts.size() && !timeout_each;
        // Telnet commands go before the bytes join `pending`, so a command in the middle of an
        // escape sequence doesn't break it: ESC, FF F1, then [B reaches the decoder as ESC [B. A
        // piece that holds nothing but command bytes may add nothing, and the loop below is then
        // passed over.
        pending += telnet_receive(d.telnet, in.substr(from, to - from)).data;
        from = to;
        while (!pending.empty()) {
            auto buf = std::make_unique<uint8_t[]>(pending.size());
            std::copy(pending.begin(), pending.end(), buf.get());
            const KeyResult r = key_decode(d.decoder, buf.get(), pending.size(), more);
            // The bytes stay in `pending` and the next piece is put behind them: ESC [ waits here,
            // then A makes it ESC [A, which is decoded from its first byte again.
            if (r.status == KeyStatus::kNeedMore) {
                EXPECT_TRUE(more) << "kNeedMore with nothing more to come";
                EXPECT_EQ(r.used, 0u);
                // At 32 bytes the decoder has to answer. Its sequence loops test for kKeySeqMax
                // before they test for the end of the buffer, so a wait is possible with 31 bytes
                // at most.
                EXPECT_LT(pending.size(), kKeySeqMax) << "pending buffer can fill up";
                break;
            }
            EXPECT_GE(r.used, 1u);
            EXPECT_LE(r.used, pending.size());
            // The EXPECT checks above record a failure but let the code run on. With `used` at 0
            // the erase below would remove nothing and this loop would never end.
            if (r.used < 1 || r.used > pending.size()) return keys;
            // A skip adds no key, but its bytes are still erased below.
            if (r.status == KeyStatus::kKey) {
                keys.push_back(r.code);
                // Up becomes the two values 0, 72, while Enter is the single value 13. The 0 can't
                // be mistaken for a typed NUL, which the decoder skips.
                if (r.code == 0) keys.push_back(r.scan);
            }
            pending.erase(0, r.used);
        }
    }
    // The last piece is decoded with nothing more to come, so every byte must have become a key or
    // been skipped by now.
    EXPECT_TRUE(pending.empty());
    return keys;
}

// The uncut decode, which the split runs are measured against. With a single piece `more` is false
// from the start, so a cut-off sequence at the end is resolved at once.
Keys decode_all(Mode m, const std::string& in) {
    Input d = decoder_for(m);
    return decode_pieces(d, in, {});
}

// The keys must not depend on how reads cut the input: in two at every
// offset, and byte by byte.
void expect_same_when_split(Mode m, const std::string& in, const Keys& want) {
    std::vector<size_t> every;
    // Cuts run from 1 to size - 1, so that neither part is empty. An input of one byte has no such
    // cut, and the last check below then decodes it whole.
    for (size_t k = 1; k < in.size(); k++) {
        Input d = decoder_for(m);
        EXPECT_EQ(decode_pieces(d, in, {k}), want) << "split at " << k;
        // Collects the offsets in ascending order, as decode_pieces needs them; after the loop
        // they cut the input into single bytes.
        every.push_back(k);
    }
    Input d = decoder_for(m);
    EXPECT_EQ(decode_pieces(d, in, every), want) << "byte by byte";
}

struct Row {
    const char* note;
    // An input with a NUL in it needs the s suffix, because a string made from a plain literal
    // stops at the first NUL. Some literals are broken in two after a hex escape, since the escape
    // would take a following a-f or digit as part of its number.
    std::string in;
    Keys want;
    Mode mode = kUtf8;
};

// The 2 bytes of ESC [ and 30 digits come to exactly kKeySeqMax. Must stay above kRows, which uses
// it while being initialised. Its first 31 bytes plus A put the final at index 31, the last one
// the decoder looks at.
const std::string kLongCsi = "\033[" + std::string(30, '1');  // 32 bytes, no final yet

// Traced examples: in ESC [1;5A the 5 is a modifier, so "1;5" shrinks to "1"; that too reads as a
// modifier and goes, leaving [A, scan code 72. In ESC [12;40R the 40 is above 16, so nothing is
// taken out, the table has no match and the sequence is swallowed.
const Row kRows[] = {
    // Plain bytes.
    {"printable ASCII as typed", "aZ9 ~", {'a', 'Z', '9', ' ', '~'}},
    {"control bytes as they are", "\t\x03\x01\x1a\n", {9, 3, 1, 26, 10}},
    {"DEL and BS are Backspace on a UTF-8 terminal", "\x7f\x08", {8, 8}},
    {"from a BBS client DEL is Delete, BS stays Backspace", "\x7f\x08", {0, 83, 8}, kCp437},
    {"NUL is dropped wherever it comes", "\0a\0\0b"s, {'a', 'b'}},

    // Enter.
    {"CR is Enter", "\r", {13}},
    {"CR LF is one Enter", "\r\n", {13}},
    {"CR NUL is one Enter", "\r\0"s, {13}},
    {"CR CR LF is two Enters", "\r\r\n", {13, 13}},
    {"only the first LF after CR goes", "\r\n\n", {13, 10}},
    {"LF not right after CR stays", "\ra\n\n\r", {13, 'a', 10, 10, 13}},

    // Esc and Alt.
    {"lone Esc at the end", "\033", {27}},
    {"Esc Esc", "\033\033", {27, 27}},
    {"Esc, then a sequence", "\033\033[A", {27, 0, 72}},
    {"Esc before a digit, Enter, DEL", "\0331\033\r\033\x7f", {27, '1', 27, 13, 27, 8}},
    {"Esc before a UTF-8 character", "\033\xc3\xa9", {27, 0x82}},
    {"Alt+a..z",
     "\033a\033b\033c\033d\033e\033f\033g\033h\033i\033j\033k\033l\033m"
     "\033n\033o\033p\033q\033r\033s\033t\033u\033v\033w\033x\033y\033z",
     {0, 30, 0, 48, 0, 46, 0, 32, 0, 18, 0, 33, 0, 34, 0, 35, 0, 23, 0, 36, 0, 37, 0, 38, 0, 50,
      0, 49, 0, 24, 0, 25, 0, 16, 0, 19, 0, 31, 0, 20, 0, 22, 0, 47, 0, 17, 0, 45, 0, 21, 0, 44}},
    {"Alt with Shift: upper case letters", "\033D\033Q\033M\033Z", {0, 32, 0, 16, 0, 50, 0, 44}},
    {"ESC O cut off is Alt+O", "\033O", {0, 24}},
    {"ESC [ cut off is Esc then [", "\033[", {27, '['}},
    {"CSI cut off after parameters", "\033[1;", {27, '[', '1', ';'}},
    {"ESC [ [ cut off", "\033[[", {27, '[', '['}},
    {"SS3 cut off after a parameter", "\033O5", {0, 24, '5'}},

    // Cursor keys.
    {"CSI arrows", "\033[A\033[B\033[C\033[D", {0, 72, 0, 80, 0, 77, 0, 75}},
    {"SS3 arrows (application mode)", "\033OA\033OB\033OC\033OD", {0, 72, 0, 80, 0, 77, 0, 75}},
    {"xterm modified arrows",
     "\033[1;5A\033[1;2B\033[1;3C\033[1;16D",
     {0, 72, 0, 80, 0, 77, 0, 75}},
    {"rxvt Shift+arrows", "\033[a\033[b\033[c\033[d", {0, 72, 0, 80, 0, 77, 0, 75}},
    {"rxvt Ctrl+arrows", "\033Oa\033Ob\033Oc\033Od", {0, 72, 0, 80, 0, 77, 0, 75}},
    {"modifier as the only parameter", "\033[5A\033O2P\033O1;2Q", {0, 72, 0, 59, 0, 60}},

    // Home, End and the editing keys.
    {"CSI and SS3 Home/End", "\033[H\033[F\033OH\033OF", {0, 71, 0, 79, 0, 71, 0, 79}},
    {"tilde Home/End (Linux, screen, tmux; rxvt 7~ 8~)",
     "\033[1~\033[4~\033[7~\033[8~",
     {0, 71, 0, 79, 0, 71, 0, 79}},
    {"modified Home/End", "\033[1;5H\033[1;2F\033[1;5~\033[4;3~", {0, 71, 0, 79, 0, 71, 0, 79}},
    {"Insert Delete PgUp PgDn", "\033[2~\033[3~\033[5~\033[6~", {0, 82, 0, 83, 0, 73, 0, 81}},
    {"modified editing keys", "\033[2;2~\033[3;5~\033[5;3~\033[6;8~", {0, 82, 0, 83, 0, 73, 0, 81}},
    {"rxvt $ ^ @ in place of ~", "\033[2$\033[3^\033[5@\033[6$", {0, 82, 0, 83, 0, 73, 0, 81}},
    {"ANSI-BBS Home End PgUp PgDn Insert",
     "\033[H\033[K\033[V\033[U\033[@",
     {0, 71, 0, 79, 0, 73, 0, 81, 0, 82}},
    {"a BBS client over telnet", "\033[A\x7f\r\0\033[V"s, {0, 72, 0, 83, 13, 0, 73}, kTelnetCp437},

    // Function keys.
    {"SS3 F1-F4", "\033OP\033OQ\033OR\033OS", {0, 59, 0, 60, 0, 61, 0, 62}},
    {"Linux console F1-F5",
     "\033[[A\033[[B\033[[C\033[[D\033[[E",
     {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},
    {"tilde F1-F5",
     "\033[11~\033[12~\033[13~\033[14~\033[15~",
     {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},
    {"tilde F6-F12",
     "\033[17~\033[18~\033[19~\033[20~\033[21~\033[23~\033[24~",
     {0, 64, 0, 65, 0, 66, 0, 67, 0, 68, 0, 133, 0, 134}},
    {"xterm modified F-keys",
     "\033[1;2P\033[1;5Q\033[1;3R\033[1;4S\033[15;2~\033[24;5~",
     {0, 59, 0, 60, 0, 61, 0, 62, 0, 63, 0, 134}},
    {"rxvt modified F-keys", "\033[11^\033[17@\033[23$", {0, 59, 0, 64, 0, 133}},
    {"Shift+Tab", "\033[Z", {0, 15}},
    {"keypad in application mode",
     "\033OM\033OX\033Oj\033Ok\033Ol\033Om\033On\033Oo\033Op\033Oy",
     {13, '=', '*', '+', ',', '-', '.', '/', '0', '9'}},

    // Sequences with no key.
    {"unknown CSI swallowed: focus, paste marks, CSI u, DA reply",
     "\033[I\033[O\033[200~x\033[201~\033[97;5u\033[?1;2c",
     {'x'}},
    {"unknown SS3 and ESC [ [ swallowed", "\033Oz\033O~\033[[Zq", {'q'}},
    {"intermediate byte: well-formed, unknown", "\033[5 ~\033[?1;2$yq", {'q'}},
    {"cursor position report is no F3", "\033[12;40Rq", {'q'}},
    {"CSI of 32 bytes with its final is swallowed", kLongCsi.substr(0, 31) + "Aq", {'q'}},
    {"CSI without a final is swallowed at 32 bytes", kLongCsi + "A;", {'A', ';'}},

    // Broken sequences: the Esc is a key, the rest is read afresh.
    {"control byte inside CSI", "\033[1\r", {27, '[', '1', 13}},
    {"control byte inside SS3: Alt+O, then the byte", "\033O\t", {0, 24, 9}},
    {"ESC inside CSI starts a new sequence", "\033[1;\033[B", {27, '[', '1', ';', 0, 80}},
    {"UTF-8 inside CSI", "\033[\xc3\xa9", {27, '[', 0x82}},
    {"parameter after an intermediate", "\033[ 1A", {27, '[', ' ', '1', 'A'}},
    {"ESC [ [ and no final", "\033[[\x01", {27, '[', '[', 1}},

    // UTF-8 and CP437 input.
    {"accents and pound map to CP437", "\xc3\xa9\xc3\xbc\xc2\xa3", {0x82, 0x81, 0x9C}},
    {"box drawing, Greek, no-break space", "\xe2\x94\x80\xce\xb1\xc2\xa0", {0xC4, 0xE0, 0xFF}},
    {"CJK and emoji are dropped",
     "a\xe4\xb8\xad"
     "b\xf0\x9f\x98\x80"
     "c",
     {'a', 'b', 'c'}},
    {"PC glyphs of control codes are dropped, not Enter",
     "\xe2\x99\xaa\xe2\x98\xba\xe2\x8c\x82q",
     {'q'}},
    {"invalid UTF-8: stray, overlong, surrogate, past U+10FFFF, 255",
     "\x80"
     "g\xc0\xaf"
     "h\xed\xa0\x80"
     "i\xf4\x90\x80\x80"
     "j\xf8\xff"
     "k",
     {'g', 'h', 'i', 'j', 'k'}},
    {"a broken UTF-8 sequence drops, the breaking byte is read",
     "\xe2\x94x\xe2\x94\033[A",
     {'x', 0, 72}},
    {"a cut-off UTF-8 character at the end is dropped", "x\xe2\x94", {'x'}},
    {"CP437 bytes are keys as they are",
     "\x82\x81\xc3\xa9\xff",
     {0x82, 0x81, 0xC3, 0xA9, 0xFF},
     kCp437},

    // Telnet.
    {"option negotiation and other commands swallowed",
     "a\xff\xfb\x01"
     "b\xff\xfd\x03\xff\xf1"
     "c\xff\xf9",
     {'a', 'b', 'c'},
     kTelnet},
    {"subnegotiation swallowed, IAC IAC inside it too",
     "\xff\xfa\x18\0xterm\xff\xf0"
     "a\xff\xfa\x1f\0\xff\xff\0\x19\xff\xf0"
     "b"s,
     {'a', 'b'},
     kTelnet},
    {"unclosed subnegotiation ends at the next command",
     "\xff\xfa\x18\xff\xfd\x01"
     "a",
     {'a'},
     kTelnet},
    {"IAC IAC is 255 from a CP437 client",
     "\xff\xff"
     "a",
     {255, 'a'},
     kTelnetCp437},
    {"IAC IAC is no UTF-8",
     "\xff\xff"
     "a",
     {'a'},
     kTelnet},
    {"a command between CR and LF", "\r\xff\xf1\n", {13}, kTelnet},
    {"NOP between ESC and [", "\033\xff\xf1[B", {0, 80}, kTelnet},
    {"NOP between [ and the final",
     "\033[\xff\xf1"
     "B",
     {0, 80},
     kTelnet},
    {"DO ECHO between ESC and [", "\033\xff\xfd\x01[B", {0, 80}, kTelnet},
    {"a subnegotiation inside a sequence",
     "\033[\xff\xfa\x1f\0P\xff\xff\xff\xf0"
     "B"s,
     {0, 80},
     kTelnet},
    {"a command cut off at the end is dropped", "a\xff\xfb", {'a'}, kTelnet},
    {"without telnet 255 is a CP437 key", "\xff\xfb\x01", {0xFF, 0xFB, 1}, kCp437},
};

// A row is checked whole first, then split, so a wrong key can be told from a result that depends
// on the cuts.
TEST(KeyDecode, Table) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.note);
        EXPECT_EQ(decode_all(row.mode, row.in), row.want);
        expect_same_when_split(row.mode, row.in, row.want);
    }
}

// After a read that ended in a timeout the decoder still remembers a CR
// and a telnet command under way.
TEST(KeyDecode, StateOutlivesATimeout) {
    // Every cut falls after a CR or inside a telnet command. A cut inside an escape sequence would
    // change the keys here, because a timeout resolves the pending prefix at once. In the last
    // case the cuts 3 and 7 give FF FA 18, then "xte" FF, then F0 "a".
    const struct {
        const char* note;
        std::string in;
        std::vector<size_t> cuts;
        Keys want;
    } cases[] = {
        {"CR | LF", "\r\na", {1}, {13, 'a'}},
        {"CR | NUL", "\r\0a"s, {1}, {13, 'a'}},
        {"IAC | DO x",
         "\xff\xfd\x01"
         "a",
         {1},
         {'a'}},
        {"IAC DO | x",
         "\xff\xfd\x01"
         "a",
         {2},
         {'a'}},
        {"subnegotiation over three reads, cut after its IAC",
         "\xff\xfa\x18xte\xff\xf0"
         "a",
         {3, 7},
         {'a'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        Input d = decoder_for(kTelnet);
        // With `true` each piece is decoded as if nothing more were coming, so only the states in
        // `d` link one piece to the next.
        EXPECT_EQ(decode_pieces(d, c.in, c.cuts, true), c.want);
    }
}

// Random mixes of sequences, characters and junk decode the same however
// they are split.
TEST(KeyDecode, RandomInputSplitAnywhere) {
    // Fragments that make whole sequences only by chance, next to complete ones, lone telnet bytes
    // and cut UTF-8. The NUL needs its s suffix, or it would be an empty string.
    const std::string pieces[] = {
        "\033",
        "[",
        "O",
        "1",
        ";",
        "5",
        "~",
        "$",
        "A",
        "P",
        "[[",
        "\033[3~",
        "\033OB",
        "\r",
        "\n",
        "\0"s,
        "\xff",
        "\xfa",
        "\xf0",
        "\xfb",
        "\xc3",
        "\xa9",
        "\xe2\x94\x80",
        "\xf0\x9f",
        "x",
        " ",
        "\x7f",
        kLongCsi,
    };
    // A fixed seed gives the same inputs in every run, so a failing iteration number can be
    // reproduced. Adding or reordering pieces, or drawing more numbers, changes the inputs that
    // follow.
    std::mt19937 rng(1234);
    for (int iter = 0; iter < 400; iter++) {
        std::string in;
        // From 1 to 12 pieces, none of them empty, so the input has at least one byte.
        const int n = 1 + static_cast<int>(rng() % 12);
        for (int i = 0; i < n; i++) in += pieces[rng() % std::size(pieces)];
        for (Mode mode : {kUtf8, kCp437, kTelnet, kTelnetCp437}) {
            SCOPED_TRACE(testing::Message() << "iteration " << iter << " cp437 " << mode.cp437
                                            << " telnet " << mode.telnet);
            // The expected keys come from the decoder itself, so this shows only that cuts make no
            // difference; whether the keys are right is left to the table.
            const Keys want = decode_all(mode, in);
            std::vector<size_t> cuts;
            // Each inner offset becomes a cut about one time in three, in ascending order. The
            // draws differ from mode to mode, so the same input is cut differently in each.
            for (size_t k = 1; k < in.size(); k++)
                if (rng() % 3 == 0) cuts.push_back(k);
            Input d = decoder_for(mode);
            EXPECT_EQ(decode_pieces(d, in, cuts), want);
        }
    }
}

}  // namespace
