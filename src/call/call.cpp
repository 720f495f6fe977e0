/*
 * Turns a board's advertised contact data into a CallTarget, which says what C does for that board
 * and, where it cannot be called, why, and then acts on it. call_target builds the target through
 * call_target_of; call_offer_draw and call_board both go by its offer, so a reason worded once in
 * problem serves the screen and the key alike. call_board hands a callable target to call_loop_run
 * and turns the outcome into a log line and, for some ends, a closing note. Advertised text is
 * converted to CP437 before it is cut, since the cutting counts bytes as columns.
 */
#include "call/call.h"

#include <ctime>

#include "base/unicode_text.h"
#include "call/call_loop.h"
#include "console/console.h"
#include "console/palette.h"
#include "directory/board_status.h"
#include "directory/store.h"
#include "door/session_log.h"
#include "door/site_config.h"
#include "ui/draw.h"

namespace {

// Above the probe's line (row 24) and the prompt (row 25).
constexpr int kOfferRow = 23;
constexpr std::string_view kPressAnyKey = "  Press any key.";
constexpr std::string_view kEllipsis = "...";

const char* kind_word(BoardKind kind) {
    switch (kind) {
        case BoardKind::kTelnet: return "telnet";
        case BoardKind::kRaw: return "raw";
        case BoardKind::kRLogin: return "rlogin";
        case BoardKind::kSsh: return "ssh";
    }
    return "telnet";
}

// `text` (CP437) cut to `width` characters, its end marked when cut.
std::string fitted(const std::string& text, size_t width) {
    if (text.size() <= width) return text;
    // Too narrow for the mark, so a plain cut. Otherwise the mark counts within the width: 12
    // characters at width 10 keep their first 7 and gain "...".
    if (width <= kEllipsis.size()) return text.substr(0, width);
    return text.substr(0, width - kEllipsis.size()) + std::string(kEllipsis);
}

// The address as the screen shows it: CP437, controls as blanks.
std::string shown_address(const CallTarget& t) {
    return utf8_to_cp437_shown(call_address_text(t.host, t.port));
}

// A line over row 25 of the board's screen, `lead` + the address + `tail`,
// the address cut to what fits.
std::string with_address(const std::string& lead, const CallTarget& t, const std::string& tail) {
    // The min keeps the unsigned subtraction from wrapping when lead and tail alone overfill the
    // row; room is then 0. With the offer's 30-character lead and 1-character tail, the address
    // gets 49 of the 80 columns.
    const size_t room = kScreenCols - std::min<size_t>(kScreenCols, lead.size() + tail.size());
    return fitted(lead + fitted(shown_address(t), room) + tail, kScreenCols);
}

// One line on row 25 over the board's screen until a key.
void note(const std::string& text) {
    con_notice_row(fitted(text + std::string(kPressAnyKey), kScreenCols),
                   pc_attr(kLightRed, kBlack));
    con_wait_key();
}

CallEnd end_of(const ConsoleEnd& e) {
    switch (e.cause) {
        case EndCause::kTimeUp: return CallEnd::kTimeUp;
        case EndCause::kIdle: return CallEnd::kIdle;
        case EndCause::kSignal: return CallEnd::kSignal;
        default: return CallEnd::kCallerGone;
    }
}

void log_call(const CallTarget& t, const CallResult& r, std::time_t start) {
    CallLog line;
    line.start = start;
    line.end = std::time(nullptr);
    line.record = t.record;
    line.board = t.name;
    line.to = call_address_text(t.host, t.port);
    line.type = kind_word(t.kind);
    line.from_board = r.from_board;
    line.to_board = r.to_board;
    line.how = r.how;
    session_log_note_call(line);
}

// What the screen says once the call is over, if anything.
std::string end_note(const CallTarget& t, const CallResult& r, const NetLimits& limits) {
    switch (r.how) {
        case CallEnd::kBoardHungUp: return "The board hung up.";
        case CallEnd::kBroken: return "The board broke the telnet protocol; the call was hung up.";
        case CallEnd::kNoAnswer:
            return "No answer after " + std::to_string(limits.call_connect_ms / 1000) + " seconds.";
        case CallEnd::kNoHost:
            // Leaves space for the full stop and the 16 characters that note() appends: 80 - 16 -
            // 1 = 63 here, so the finished line is at most 80 and its key prompt stays whole.
            return fitted("No such host: " + utf8_to_cp437_shown(t.host),
                          kScreenCols - kPressAnyKey.size() - 1) +
                   ".";
        case CallEnd::kRefused: return "The board refused the call.";
        case CallEnd::kFailed:
            return fitted("The call failed: " + utf8_to_cp437_shown(r.detail),
                          kScreenCols - kPressAnyKey.size() - 1) +
                   ".";
        // An empty string makes call_board skip the note and its wait for a key.
        default: return "";
    }
}

}  // namespace

bool call_allowed() {
    return !con_terminal().caller_link || site_texts().call_callers;
}

std::string call_address_text(const std::string& host, long port) {
    // "::1" with port 23 becomes "[::1]:23", while "[::1]" keeps the brackets it has. front() is
    // reached only once a colon was found, so the host is not empty there.
    const bool bare_ipv6 = host.find(':') != std::string::npos && host.front() != '[';
    return (bare_ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

CallTarget call_target_of(const std::map<std::string, std::string>& contact,
                          const std::string& name, bool allowed) {
    CallTarget t;
    t.name = name;
    const BoardAddress a = board_status_address(contact);
    // Tested before permission: without an address the offer stays kNone, and C is silent even for
    // a caller who may not call.
    if (a.host.empty()) return t;
    t.host = a.host;
    t.port = a.port;
    if (!allowed) {
        t.offer = CallOffer::kNotAllowed;
        return t;
    }
    // Holds until every check has passed: each early return below leaves kCannot with its reason
    // in problem.
    t.offer = CallOffer::kCannot;
    // An advertisement that names no type skips the lookup and keeps CallTarget's default kind,
    // telnet.
    if (!a.type.empty() && !board_link_kind_of(a.type, t.kind)) {
        t.problem = fitted("This board answers by " + utf8_to_cp437_shown(a.type), 60) +
                    ", which Dialboard does not call.";
        return t;
    }
    if (t.kind == BoardKind::kSsh) {
        t.problem = "This board answers by SSH, which Dialboard does not call.";
        return t;
    }
    if (!board_link_problem(a.host, a.port).empty()) {
        // The probe's checks, in the screen's words.
        bool odd = false;
        // The host is UTF-8: without the cast, where char is signed, a byte such as 0xC3 would
        // compare as -61 and count as a control.
        for (const char c : a.host) odd = odd || static_cast<unsigned char>(c) <= ' ' || c == 0x7F;
        if (odd)
            t.problem = "This board's address holds blanks or control characters.";
        else if (a.host.size() > kHostMax)
            t.problem = "This board's address is longer than a host name may be.";
        else
            t.problem = "This board's port is not a number from 1 to 65535.";
        return t;
    }
    t.offer = CallOffer::kCallable;
    return t;
}

CallTarget call_target(int record, const BbsRecord& chosen) {
    const StoreContact c = store_contact(record, chosen);
    if (c.record < 0) return CallTarget{};
    CallTarget t = call_target_of(c.contact, record_name(chosen), call_allowed());
    // call_target_of is not given the number and leaves it at -1; the log line needs it.
    t.record = c.record;
    return t;
}

std::string call_terminal_type(const ConsoleTerminal& terminal) {
    // A PC terminal program is an ANSI-BBS terminal, whatever its name.
    if (terminal.caller_link && terminal.charset == Charset::kCp437) return "ANSI";
    return terminal.type.empty() ? "ANSI" : terminal.type;
}

void call_offer_draw(const CallTarget& target) {
    if (target.offer != CallOffer::kCallable && target.offer != CallOffer::kCannot) return;
    // The art's own row is never written over: C calls all the same.
    if (!con_row_blank(kOfferRow)) return;
    con_set_attr(pc_attr(kLightCyan, kBlack));
    if (target.offer == CallOffer::kCannot)
        put_centered_glyphs(kOfferRow, target.problem);
    else
        put_centered_glyphs(kOfferRow, with_address("Press C to call this board at ", target, "."));
}

void call_board(const CallTarget& target, const NetLimits& limits) {
    switch (target.offer) {
        case CallOffer::kNone: return;
        case CallOffer::kNotAllowed:
            note("Calling other boards is not open to callers here.");
            return;
        case CallOffer::kCannot: note(target.problem); return;
        case CallOffer::kCallable: break;
    }
    const std::string tail = "...  Esc gives up";
    // With the name held to 34, the lead is at most 8 + 34 + 4 = 46 characters and the tail 17,
    // which leaves the address at least 17 columns.
    const std::string lead = "Calling " + fitted(target.name, 34) + " at ";
    con_notice_row(with_address(lead, target, tail), pc_attr(kWhite, kBlack));

    const ConsoleTerminal terminal = con_terminal();
    CallPlan plan;
    plan.host = target.host;
    plan.port = target.port;
    plan.kind = target.kind;
    plan.answers = TelnetClientAnswers{call_terminal_type(terminal), terminal.cols, terminal.rows};
    plan.limits = limits;
    // Filled by reference and declared outside the try, so that the catch can still log it; a
    // return value would be lost in a throw.
    CallResult result;
    const std::time_t start = std::time(nullptr);
    try {
        call_loop_run(plan, result);
    } catch (const ConsoleEnd& e) {
        // The log line is written before the rethrow, as nothing after the try runs on this path.
        result.how = end_of(e);
        log_call(target, result, start);
        throw;
    }
    // Logged before the note, so that the time the user takes to press a key is not counted in the
    // call's end time.
    log_call(target, result, start);
    if (const std::string said = end_note(target, result, limits); !said.empty()) note(said);
}
