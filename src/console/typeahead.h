// The caller's keys read and not yet taken: a bounded buffer of input
// bytes that the key decoder takes from the front in constant time.
//
// A flood (a caller's paste, a hostile client) must cost neither memory
// nor time: what does not fit in kTypeaheadMax is dropped as it comes, as
// a PC's keyboard buffer drops keys typed past its end, and a key taken
// moves an offset rather than the bytes behind it.
//
// The bytes also remember how long the line was seen quiet after them: an
// ESC [ that the program read, then waited on past the Esc wait before the
// next byte came, is Esc and '[' whatever comes later, never the start of a
// sequence the next key would end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/keys.h"

/// The most typed bytes kept waiting for the screens: a few screens' worth
/// of keys, far more than anyone types ahead.
inline constexpr size_t kTypeaheadMax = 4096;

struct Typeahead {
    std::string bytes;  ///< bytes[at..] wait to be decoded
    size_t at = 0;
    /// bytes[at..sealed) are decoded as all there is: no more can come for
    /// a sequence they start.
    size_t sealed = 0;
    int quiet_ms = 0;    ///< how long the line has been seen quiet since the last byte
    size_t dropped = 0;  ///< bytes dropped for want of room, all told
};

/// True when no byte waits.
bool typeahead_empty(const Typeahead& t);

/// Adds bytes just read, as many as there is room for; the rest are
/// counted in `dropped`. The quiet time starts again.
void typeahead_add(Typeahead& t, std::string_view bytes);

/// Notes that the line was seen quiet for `waited_ms` (a wait that ended
/// with no byte, or with the bytes about to be added). Once it has been
/// quiet for `escape_wait_ms` after the bytes waiting, they are sealed:
/// decoded as though nothing more could come.
void typeahead_quiet(Typeahead& t, int waited_ms, int escape_wait_ms);

/// Seals every byte waiting now (see Typeahead::sealed).
void typeahead_seal(Typeahead& t);

/// Decodes the next key from the front, taking its bytes (key_decode's
/// result; kNeedMore, nothing taken, when the bytes end inside a sequence
/// that may go on). `final`: nothing more is coming for now.
KeyResult typeahead_next(Typeahead& t, KeyDecoder& decoder, bool final);

/// Takes every byte waiting, for the terminal probe's scan.
std::string typeahead_take_all(Typeahead& t);
