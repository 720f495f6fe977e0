// Every limit of a call to another system, in one table, so that the
// whole budget reads at once. A probed board gets `board_ms` in all,
// whatever it does: the name lookup and the connect count against it, and
// nothing a board sends (a flood, a drip, a storm of telnet commands) holds
// a connection past it. A user's call to a board gets `call_connect_ms` to
// be answered, and then lasts as long as the user likes; what it holds of
// the board's bytes and of the user's is bounded however fast either sends.
#pragma once

#include <cstddef>

struct NetLimits {
    int lookup_ms = 5000;        ///< a name lookup
    int connect_ms = 10000;      ///< the connect, over all the addresses a name gives
    int board_ms = 15000;        ///< one board from its lookup to the last byte read
    int quiet_ms = 4000;         ///< after the last byte, a board has said what it says
    int nudge_ms = 3000;         ///< silence after which a CR is sent, as a caller would
    size_t read_max = 64 << 10;  ///< bytes read from one board; the rest is never read
    size_t send_max = 16 << 10;  ///< bytes waiting to go to a board that does not read
    int jobs = 32;               ///< boards probed at once (--jobs)
    int jobs_max = 256;          ///< the most --jobs takes: each is a descriptor

    int call_connect_ms = 10000;  ///< a call's lookup and connect, together
    /// Bytes read from a called board at once; they go to the user's
    /// terminal in one write (three times as many at most, as UTF-8), and
    /// the next are read only once the terminal takes bytes again.
    size_t call_read_max = 4 << 10;
    /// Bytes waiting for a called board that does not read (our telnet
    /// answers, the user's keys): past it the board is not read, and keys
    /// that find no room are dropped.
    size_t call_send_max = 16 << 10;
};

inline constexpr NetLimits kNetLimits{};

/// The limits with each time multiplied by `factor` (tests and benchmarks
/// run shorter), sizes and jobs unchanged; no time below 1 ms.
inline NetLimits net_limits_scaled(const NetLimits& limits, double factor) {
    NetLimits l = limits;
    for (int* ms :
         {&l.lookup_ms, &l.connect_ms, &l.board_ms, &l.quiet_ms, &l.nudge_ms, &l.call_connect_ms}) {
        const double scaled = *ms * factor;
        *ms = scaled < 1 ? 1 : static_cast<int>(scaled);
    }
    return l;
}
