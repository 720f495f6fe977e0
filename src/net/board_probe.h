// What the probe says to one board and makes of what it hears: per
// connection a small state machine for the four ways in (Telnet, Raw,
// RLogin, SSH), bytes in and bytes out, no sockets; the class of the
// outcome; the banner's first line; the software its screen names.
//
//   Telnet  the telnet module as a client (console/telnet.h): it offers
//           nothing, answers "ANSI" and 80 x 25 when asked
//   Raw     bytes as they come
//   RLogin  the handshake first: NUL, our user, the remote user,
//           terminal/speed, each ended by NUL; the board's first NUL is
//           its acknowledgement, not screen text
//   SSH     only its version line is read: "SSH-2.0-..." (or SSH-1.99-)
//
// The three terminal ways answer a cursor-position query (ESC [ 6 n) as
// an 80 x 25 terminal would, as some boards wait for it before drawing,
// and send a CR after silence, as a caller would press Enter.
//
// The classes: answered when screen text came (printable characters past
// the escape sequences, a mail program's lines not counted) or, for SSH,
// its version line; mail when only a mail program spoke (an "**EMSI_"
// line, a binkp frame first) or when the line dropped right after our
// first telnet answer, as mail programs do at a telnet command; else the
// way the connection ended.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/telnet.h"
#include "net/board_link.h"

enum class ProbeClass {
    kAnswered,
    kMail,
    kSilent,       ///< connected, and no screen text came
    kRefused,      ///< nothing listens on the port
    kTimeout,      ///< no answer to the lookup or the connect in time
    kNoHost,       ///< the name gives no address
    kUnreachable,  ///< no route to the address
    kReset,        ///< the board reset the connection before it said anything
    kSkipped,      ///< not probed: the address, port or type cannot be
};

/// The class as one word: answered, mail, silent, refused, timeout,
/// no-host, unreachable, reset, skipped.
const char* probe_class_word(ProbeClass c);

/// How a connection ended.
enum class TalkEnd {
    kClosed,   ///< the board closed it
    kReset,    ///< the board reset it
    kStopped,  ///< we stopped: its time, its quiet, or its bytes were up
};

/// The longest banner line kept, in bytes.
inline constexpr size_t kBannerMax = 200;

/// One connection's conversation. Its memory is bounded whatever the board
/// sends: a line of kBannerMax, a few escape bytes, a window of text.
struct BoardTalk {
    BoardLink link;
    TelnetClientAnswers answers;
    size_t wire = 0;         ///< bytes read from the board
    bool text = false;       ///< screen text came
    bool mail = false;       ///< a mail program's greeting came
    bool ssh = false;        ///< the SSH version line came
    int telnet_answers = 0;  ///< reads that we answered telnet commands in
    int cursor_answers = 0;  ///< cursor-position queries answered
    std::string head;        ///< the first data bytes, for a binkp frame
    bool head_read = false;
    int escape = 0;          ///< where in an escape sequence the data stands
    std::string sequence;    ///< a control sequence's parameters, bounded
    std::string line;        ///< the line being read, escape sequences left out
    bool line_long = false;  ///< the line went past kBannerMax
    std::string banner;      ///< the first line with text on it
    std::string window;      ///< the last text, lower-case, for the software table
    std::string software;
};

/// What to do after a read.
struct TalkStep {
    std::string send;   ///< bytes to send the board now
    bool done = false;  ///< nothing more to learn: end the connection
};

/// Starts the conversation in `kind` once connected; returns the bytes to
/// send first (RLogin's handshake; nothing for the others).
std::string board_talk_open(BoardTalk& talk, BoardKind kind,
                            const TelnetClientAnswers& answers = {});

/// Takes bytes the board sent.
TalkStep board_talk_receive(BoardTalk& talk, std::string_view wire);

/// What to send after silence: a CR for the terminal ways, nothing for SSH.
std::string board_talk_nudge(BoardTalk& talk);

/// The class of the conversation once it has ended as `end`.
ProbeClass board_talk_end(BoardTalk& talk, TalkEnd end);
