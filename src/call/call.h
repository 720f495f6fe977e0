// C on a board's screen: the board called at the address its
// advertisement gives (its SAUCE record's address, port and connection
// type), on the user's own terminal (call_loop.h), and the lines the
// screen shows around the call: what C does there, the call being made,
// why it failed or how it ended. Every call is a line in the session log.
//
// Who may call: the user at a terminal of the program's own always (the
// SysOp); a caller of a door or of the telnet service only when
// dialboard.conf says `[call] callers = yes`, as such a call uses the BBS's
// own line to reach another system. Only the addresses the directory holds
// are called, one call at a time: the session waits for it to end.
#pragma once

#include <map>
#include <string>

#include "console/line.h"
#include "directory/directory.h"
#include "net/board_probe.h"
#include "net/limits.h"

/// What C does on a board's screen.
enum class CallOffer {
    kNone,        ///< the board gives no address: C does nothing, and nothing is offered
    kNotAllowed,  ///< a caller, whom dialboard.conf does not let call: C says so
    kCannot,      ///< an address that cannot be called: C says why (`problem`)
    kCallable,    ///< C calls it
};

struct CallTarget {
    CallOffer offer = CallOffer::kNone;
    int record = -1;   ///< the board's number
    std::string name;  ///< its name, CP437
    std::string host;  ///< as its advertisement gives it, UTF-8
    long port = 0;     ///< given, or the type's own
    BoardKind kind = BoardKind::kTelnet;
    std::string problem;  ///< kCannot: why, one line of CP437
};

/// True when the user may call boards: at a terminal of the program's own,
/// or a caller where dialboard.conf allows it.
bool call_allowed();

/// What C does for a board named `name` whose advertisement carries
/// `contact` (advertisement_info's fields), for a user who may call or not.
CallTarget call_target_of(const std::map<std::string, std::string>& contact,
                          const std::string& name, bool allowed);

/// What C does for board `record` (`chosen`, as the user chose it), from
/// its advertisement's contact data as the store reads it now.
CallTarget call_target(int record, const BbsRecord& chosen);

/// "host:port" as the screens and the log show an address (an IPv6
/// address in brackets).
std::string call_address_text(const std::string& host, long port);

/// The terminal type a telnet board is told when it asks: "ANSI" for a
/// caller's PC terminal program; the terminal's own name (TERM, or what a
/// UTF-8 caller's telnet client named) otherwise; "ANSI" when none is known.
std::string call_terminal_type(const ConsoleTerminal& terminal);

/// Row 23 of the board's screen, a line of its own above the probe's line
/// and the prompt, when the art leaves it blank: the offer ("Press C to
/// call this board at host:port.") or why the address cannot be called.
/// Nothing for a board without an address or a user who may not call.
void call_offer_draw(const CallTarget& target);

/// C on the board's screen: calls a callable board and runs the call; for
/// the others says in one line on row 25 why not (nothing without an
/// address). A failure, or the board hanging up, is one line there over
/// the board's screen until a key. Returns when the board's screen is to
/// be drawn again; the session's own ends (the caller gone, time up, idle,
/// a signal) end the call as a ConsoleEnd, the call's log line written.
void call_board(const CallTarget& target, const NetLimits& limits = kNetLimits);
