/*
 * Holds input bytes behind two offsets: `at` advances as keys are decoded, `sealed` marks bytes
 * that wait for no continuation. Adding compacts the buffer, and enough quiet time moves the seal.
 * A wait must be reported before the bytes that ended it are added, or they would be sealed too.
 */
#include "console/typeahead.h"

#include <algorithm>

bool typeahead_empty(const Typeahead& t) {
    return t.at >= t.bytes.size();
}

void typeahead_add(Typeahead& t, std::string_view bytes) {
    // What was taken goes first: each byte is moved at most once more
    // than it is added, however the keys are taken.
    if (t.at > 0) {
        t.bytes.erase(0, t.at);
        // The seal shifts with the erased bytes; min stops unsigned wrap when `at` has passed it
        // (sealed 2, at 5 gives 0).
        t.sealed -= std::min(t.sealed, t.at);
        t.at = 0;
    }
    const size_t room = kTypeaheadMax - std::min(kTypeaheadMax, t.bytes.size());
    const size_t taken = std::min(room, bytes.size());
    t.bytes.append(bytes.substr(0, taken));
    t.dropped += bytes.size() - taken;
    if (!bytes.empty()) t.quiet_ms = 0;
}

void typeahead_quiet(Typeahead& t, int waited_ms, int escape_wait_ms) {
    if (typeahead_empty(t) || waited_ms <= 0) return;
    t.quiet_ms += waited_ms;
    if (t.quiet_ms >= escape_wait_ms) typeahead_seal(t);
}

void typeahead_seal(Typeahead& t) {
    t.sealed = t.bytes.size();
}

KeyResult typeahead_next(Typeahead& t, KeyDecoder& decoder, bool final) {
    if (typeahead_empty(t)) return {};
    const auto* p = reinterpret_cast<const uint8_t*>(t.bytes.data()) + t.at;
    const bool in_sealed = t.at < t.sealed;
    // Stopping at the seal keeps a sealed ESC [ from joining a later 'A'.
    const size_t len = (in_sealed ? t.sealed : t.bytes.size()) - t.at;
    const KeyResult k = key_decode(decoder, p, len, !final && !in_sealed);
    t.at += k.used;
    if (typeahead_empty(t)) {
        t.bytes.clear();
        t.at = t.sealed = 0;
    }
    return k;
}

std::string typeahead_take_all(Typeahead& t) {
    std::string out = t.bytes.substr(t.at);
    t.bytes.clear();
    t.at = t.sealed = 0;
    return out;
}
