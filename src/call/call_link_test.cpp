#include "call/call_link.h"

#include <gtest/gtest.h>

#include <string>

#include "base/cp437.h"
#include "telnet_bytes.h"
#include "vt.h"

using namespace std::string_literals;

namespace {

CallLink opened(BoardKind kind, Charset charset, int cols = 80, int rows = 25,
                const std::string& type = "ANSI") {
    CallLink link;
    call_link_open(link, kind, charset, TelnetClientAnswers{type, cols, rows});
    return link;
}

// What the user's terminal gets for `wire`, read whole and byte by byte:
// the two must agree, wherever the reads cut the board's sequences.
std::string to_user(BoardKind kind, Charset charset, const std::string& wire) {
    CallLink whole = opened(kind, charset);
    const std::string at_once = call_link_from_board(whole, wire).to_user;
    CallLink bytes = opened(kind, charset);
    std::string one_by_one;
    for (const char c : wire) one_by_one += call_link_from_board(bytes, std::string(1, c)).to_user;
    EXPECT_EQ(at_once, one_by_one) << "cut into bytes";
    return at_once;
}

}  // namespace

// The board's bytes pass through: a UTF-8 terminal gets CP437 as UTF-8
// glyph by glyph, controls and escape sequences unchanged; a CP437 one gets
// them as they are. Only the control strings and the window and printer
// controls are held back, whose answers a terminal would type for the user.
TEST(CallLink, BoardBytesReachTheTerminalAsItsCharsetShowsThem) {
    const struct {
        const char* note;
        std::string wire;
        std::string utf8;
        std::string cp437;
    } rows[] = {
        {"box drawing", "\xc9\xcd\xbb\r\n\xc8\xcd\xbc", "╔═╗\r\n╚═╝",
         "\xc9\xcd\xbb\r\n\xc8\xcd\xbc"},
        {"colours and moves", "\x1b[1;33mHi\x1b[0m\x1b[10;5H\x1b[2J",
         "\x1b[1;33mHi\x1b[0m\x1b[10;5H\x1b[2J", "\x1b[1;33mHi\x1b[0m\x1b[10;5H\x1b[2J"},
        {"controls", "a\x07\x08\x09\x00\x0c\x7f"s, "a\x07\x08\x09\x00\x0c\x7f"s,
         "a\x07\x08\x09\x00\x0c\x7f"s},
        {"the cursor asked for", "\x1b[6n", "\x1b[6n", "\x1b[6n"},
        {"private modes and charsets", "\x1b[?25l\x1b(0q\x1b(B", "\x1b[?25l\x1b(0q\x1b(B",
         "\x1b[?25l\x1b(0q\x1b(B"},
        {"a window title", "a\x1b]0;Pwned\x07z", "az", "az"},
        {"the clipboard, ended by ST", "a\x1b]52;c;cm0gLXJmIH4=\x1b\\z", "az", "az"},
        {"a settings query", "a\x1bP$q\"p\x1b\\z", "az", "az"},
        {"an APC", "a\x1b_x y\x1b\\z", "az", "az"},
        {"a string ended by another sequence", "a\x1b]0;t\x1b[1mz", "a\x1b[1mz", "a\x1b[1mz"},
        {"the title read back", "a\x1b[21tz\x1b[8;50;132t", "az", "az"},
        {"the printer", "a\x1b[5iz\x1b[4i", "az", "az"},
        {"a CSI cut by CAN", "a\x1b[12\x18z", "az", "az"},
        {"a CSI past its length", "a\x1b[" + std::string(100, '1') + "mz", "az", "az"},
        {"a high byte ends a CSI", "a\x1b[1\xdbz", "a█z", "a\xdbz"},
        {"an ESC ESC", "\x1b\x1b[m", "\x1b\x1b[m", "\x1b\x1b[m"},
        {"a 255 from telnet", "a\xff\xffz", "a\xc2\xa0z", "a\xffz"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        EXPECT_EQ(to_user(BoardKind::kTelnet, Charset::kUtf8, r.wire), r.utf8);
        EXPECT_EQ(to_user(BoardKind::kTelnet, Charset::kCp437, r.wire), r.cp437);
    }
    // Raw: a 255 is a byte like any other.
    EXPECT_EQ(to_user(BoardKind::kRaw, Charset::kCp437, "a\xff\xffz"), "a\xff\xffz");
}

// Over telnet the board's questions get the user's terminal type and
// window, and its commands never reach the terminal; RLogin's handshake
// carries the type, and the board's first NUL is taken out.
TEST(CallLink, TelnetAnswersTheUsersTerminalAndRloginShakesHands) {
    CallLink link = opened(BoardKind::kTelnet, Charset::kUtf8, 132, 50, "xterm-256color");
    const CallFromBoard b = call_link_from_board(
        link, cmd(DO, TTYPE) + cmd(DO, NAWS) + std::string{IAC, SB, TTYPE, SEND, IAC, SE} + "hi");
    EXPECT_EQ(b.to_board, cmd(WILL, TTYPE) + cmd(WILL, NAWS) + naws(132, 50) + IAC + SB + TTYPE +
                              IS + "xterm-256color" + IAC + SE);
    EXPECT_EQ(b.to_user, "hi");
    EXPECT_FALSE(b.broken);
    // The window grows: the board hears at once.
    EXPECT_EQ(call_link_resize(link, 100, 40), naws(100, 40));

    // Before the board asked, a new size is only kept for when it does.
    CallLink quiet = opened(BoardKind::kTelnet, Charset::kUtf8);
    EXPECT_EQ(call_link_resize(quiet, 100, 40), "");
    EXPECT_EQ(call_link_from_board(quiet, cmd(DO, NAWS)).to_board, cmd(WILL, NAWS) + naws(100, 40));

    CallLink rlogin;
    EXPECT_EQ(call_link_open(rlogin, BoardKind::kRLogin, Charset::kCp437,
                             TelnetClientAnswers{"xterm/vt100", 80, 25}),
              "\0dialboard\0dialboard\0xtermvt100/38400\0"s);
    EXPECT_EQ(call_link_from_board(rlogin, "\0Welcome\0"s).to_user, "Welcome\0"s);
}

// The user's keys: Enter as CR NUL for telnet (however the terminal sends
// it), CR for the others; a 255 doubled for telnet; a UTF-8 terminal's
// characters as CP437, even when a read cuts one in two; Ctrl+] stops the
// bytes and opens the menu.
TEST(CallLink, KeysReachTheBoardAsItsProtocolWantsThem) {
    const struct {
        const char* note;
        BoardKind kind;
        Charset charset;
        std::string keys;
        std::string wire;
    } rows[] = {
        {"Enter over telnet", BoardKind::kTelnet, Charset::kUtf8, "ab\r", "ab\r\0"s},
        {"CR LF and CR NUL are one Enter", BoardKind::kTelnet, Charset::kUtf8, "a\r\nb\r\0c"s,
         "a\r\0b\r\0c"s},
        {"two Enters", BoardKind::kTelnet, Charset::kUtf8, "\r\r\n", "\r\0\r\0"s},
        {"Enter raw", BoardKind::kRaw, Charset::kUtf8, "a\r\n", "a\r"},
        {"Enter over RLogin", BoardKind::kRLogin, Charset::kUtf8, "a\r", "a\r"},
        {"a lone LF stays", BoardKind::kTelnet, Charset::kUtf8, "a\nb", "a\nb"},
        {"a PC's 255 over telnet", BoardKind::kTelnet, Charset::kCp437, "a\xff", "a\xff\xff"},
        {"a PC's 255 raw", BoardKind::kRaw, Charset::kCp437, "a\xff", "a\xff"},
        {"a PC's accents as they are", BoardKind::kTelnet, Charset::kCp437, "\x82\x94", "\x82\x94"},
        {"UTF-8 accents as CP437", BoardKind::kTelnet, Charset::kUtf8, "é ö", "\x82 \x94"},
        {"a no-break space as 255, doubled", BoardKind::kTelnet, Charset::kUtf8, "\xc2\xa0",
         "\xff\xff"},
        {"what CP437 has not", BoardKind::kTelnet, Charset::kUtf8, "a€b", "a?b"},
        {"bad UTF-8 dropped", BoardKind::kTelnet, Charset::kUtf8, "a\x80\xc3z", "az"},
        {"arrow keys", BoardKind::kTelnet, Charset::kUtf8, "\x1b[A\x1bOB", "\x1b[A\x1bOB"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        CallLink whole = opened(r.kind, r.charset);
        const CallFromUser u = call_link_from_user(whole, r.keys);
        EXPECT_EQ(u.to_board, r.wire);
        EXPECT_FALSE(u.menu);
        EXPECT_EQ(u.used, r.keys.size());
        CallLink bytes = opened(r.kind, r.charset);
        std::string one_by_one;
        for (const char c : r.keys)
            one_by_one += call_link_from_user(bytes, std::string(1, c)).to_board;
        EXPECT_EQ(one_by_one, r.wire) << "cut into bytes";
    }
    CallLink link = opened(BoardKind::kTelnet, Charset::kUtf8);
    const CallFromUser u = call_link_from_user(link, "ab\x1dhcd");
    EXPECT_EQ(u.to_board, "ab");
    EXPECT_TRUE(u.menu);
    EXPECT_EQ(u.used, 3u);
}

// The menu's row over the board's screen, then the row given back as the
// board drew it, its colours, the cursor where the board left it and the
// board's own colours after it; on a terminal of 24 rows the shadow
// scrolls at row 24, as the terminal does.
TEST(CallLink, TheMenusRowIsGivenBackAsTheBoardDrewIt) {
    for (const Charset charset : {Charset::kUtf8, Charset::kCp437}) {
        SCOPED_TRACE(charset == Charset::kUtf8 ? "utf8" : "cp437");
        CallLink link = opened(BoardKind::kTelnet, charset);
        const std::string board =
            "\x1b[2J\x1b[25;1H\x1b[1;31mLast \x1b[44;33mrow \xc4\xc4\xc4\x1b[0m end"
            "\x1b[10;20H\x1b[32mX";
        VtTerminal vt;
        vt.charset = charset;
        vt_feed(vt, call_link_from_board(link, board).to_user);
        const VtTerminal drawn = vt;
        vt_feed(vt, call_link_notice(link, "Call menu:  H hangs up"));
        EXPECT_EQ(vt.cells[24][0].ch, 'C');
        vt_feed(vt, call_link_give_back(link));
        for (int x = 0; x < kScreenCols - 1; x++) {
            SCOPED_TRACE(x);
            EXPECT_EQ(vt.cells[24][x].ch, drawn.cells[24][x].ch);
            EXPECT_EQ(vt.cells[24][x].attr, drawn.cells[24][x].attr);
        }
        EXPECT_EQ(vt.x, 20);  // after the X, as the board left it
        EXPECT_EQ(vt.y, 9);
        EXPECT_EQ(vt.fg, 2);  // green: the board's colour again
        EXPECT_FALSE(vt.bold);
    }

    CallLink short_one = opened(BoardKind::kRaw, Charset::kUtf8, 80, 24);
    std::string lines;
    for (int i = 1; i <= 30; i++) lines += "line " + std::to_string(i) + "\r\n";
    call_link_from_board(short_one, lines + "last");
    std::string bottom;
    for (int x = 0; x < 4; x++) bottom += static_cast<char>(short_one.shadow.cells[23][x].ch);
    EXPECT_EQ(bottom, "last");
    const std::string back = call_link_give_back(short_one);
    EXPECT_EQ(back.rfind("\x1b[24;1H", 0), 0u) << back;
    EXPECT_NE(back.find("last"), std::string::npos) << back;
    EXPECT_NE(back.find("\x1b[24;5H"), std::string::npos) << back;
}

// What a terminal is sent stays as big as what came, for CP437 exactly,
// and at most three times as big for UTF-8.
TEST(CallLink, SendsTheTerminalNoMoreThanTheBoardSent) {
    std::string art;
    for (int i = 0; i < 256; i++)
        if (i != 0x1B) art += static_cast<char>(i);
    art += "\x1b[1;44;33m\xdb\xdb\xb0\xb1\xb2\x1b[0m";
    CallLink cp437 = opened(BoardKind::kRaw, Charset::kCp437);
    EXPECT_EQ(call_link_from_board(cp437, art).to_user.size(), art.size());
    CallLink utf8 = opened(BoardKind::kRaw, Charset::kUtf8);
    EXPECT_LE(call_link_from_board(utf8, art).to_user.size(), 3 * art.size());
}
