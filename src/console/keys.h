// The key decoder: terminal input bytes to PC key codes.
//
// A pure function over a byte buffer, so that it can be tested and fuzzed
// without a terminal. The wait that tells a lone Esc from the start of a
// sequence is not here: the I/O layer waits, then calls again with
// `more_may_come` false to have a pending prefix resolved.
//
// Keys come out as the PC keyboard gives them: a character code (13 Enter,
// 27 Esc, 8 Backspace, 3 Ctrl+C, printable characters as CP437), or an
// extended key: code 0 with a scan code (72 Up, 80 Down, 75 Left, 77 Right,
// 71 Home, 79 End, 73 PgUp, 81 PgDn, 82 Insert, 83 Delete, 59-68 F1-F10,
// 133 F11, 134 F12, 15 Shift+Tab, and Alt+letter as that letter's scan
// code). Modified keys (Ctrl+Up, Shift+F1 ...) read as the plain key.
//
// Telnet commands are no concern of the decoder: a door's input goes
// through the telnet module (telnet.h) first.
#pragma once

#include <cstddef>
#include <cstdint>

/// Scan codes of the extended keys the program uses.
enum Scan : uint8_t {
    kScanShiftTab = 15,
    kScanF1 = 59,
    kScanHome = 71,
    kScanUp = 72,
    kScanPgUp = 73,
    kScanLeft = 75,
    kScanRight = 77,
    kScanEnd = 79,
    kScanDown = 80,
    kScanPgDn = 81,
    kScanInsert = 82,
    kScanDelete = 83,
    kScanF11 = 133,
    kScanF12 = 134,
};

/// Character codes of the keys the screens act on.
enum KeyCode : uint8_t {
    kKeyCtrlC = 3,
    kKeyBell = 7,
    kKeyBackspace = 8,
    kKeyLineFeed = 10,
    kKeyEnter = 13,
    kKeyCtrlU = 21,
    kKeyEscape = 27,
};

struct KeyDecoder {
    /// Input bytes are CP437 (a BBS terminal client): no UTF-8 decoding,
    /// and 127 is Delete. Otherwise input is UTF-8 and 127 is Backspace.
    bool cp437_input = false;
    /// The last key was a CR, so an LF or NUL right after it is dropped.
    bool after_cr = false;
};

/// The longest escape sequence read: one that has not ended by then is
/// swallowed up to here. key_decode never asks for more once it holds this
/// many bytes, so a pending buffer of this size cannot fill up.
constexpr size_t kKeySeqMax = 32;

enum class KeyStatus {
    kKey,       ///< a key: `code`, and `scan` when `code` is 0
    kSkip,      ///< bytes consumed that make no key (NUL, unknown sequences)
    kNeedMore,  ///< the buffer ends inside a sequence; only when more may come
};

struct KeyResult {
    KeyStatus status = KeyStatus::kNeedMore;
    size_t used = 0;       ///< bytes consumed; at least 1 unless status is kNeedMore
    uint8_t code = 0;      ///< the character code, 0 for an extended key
    uint8_t scan = 0;      ///< the scan code of an extended key
    bool refused = false;  ///< kSkip of a character typed that CP437 cannot hold
};

/// Decodes the first key in `buf[0..len)`. With `more_may_come` false the
/// buffer is all there is for now: a lone Esc is Esc, and a cut-off
/// sequence is resolved as the keys its bytes make on their own. With it
/// true, kNeedMore (used 0) asks to be called again with the same bytes and
/// more behind them. The keys come out the same however the input is split,
/// as long as only the last part is decoded with `more_may_come` false.
/// Never reads past `len`; an empty buffer gives kNeedMore.
KeyResult key_decode(KeyDecoder& d, const uint8_t* buf, size_t len, bool more_may_come);
