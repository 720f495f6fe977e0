#include "net/board_probe.h"

#include "net/software.h"

namespace {

constexpr char kEscape = '\x1b';
constexpr std::string_view kEmsi = "**EMSI_";
constexpr std::string_view kSsh2 = "SSH-2.0-";
constexpr std::string_view kSsh199 = "SSH-1.99-";  // a server that speaks 2.0 and 1
/// RFC 4253: a version line is at most 255 bytes, its CR LF among them.
constexpr size_t kSshLineMax = 255;
/// A control sequence's parameters kept: enough for "6", never a flood.
constexpr size_t kSequenceMax = 16;
/// A board asking for the cursor over and over gets this many answers.
constexpr int kCursorAnswersMax = 8;
/// binkp's commands are numbered 0 (M_NUL) to 10 (M_SKIP).
constexpr unsigned kBinkpCommandMax = 10;
/// Bytes looked at before the first is taken as screen text or a frame.
constexpr size_t kHeadSize = 3;

enum Escape { kText, kAfterEscape, kControl, kString, kStringEscape };

bool is_terminal(BoardKind k) {
    return k != BoardKind::kSsh;
}

char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool blank(char c) {
    return c == ' ' || c == '\t';
}

std::string trimmed_line(const std::string& line) {
    size_t from = 0, to = line.size();
    while (from < to && blank(line[from])) from++;
    while (to > from && blank(line[to - 1])) to--;
    return line.substr(from, to - from);
}

void keep_for_software(BoardTalk& t, char c) {
    if (t.software.empty()) t.window += lower_ascii(c);
}

// The line read so far is whole: a mail program's, or screen text.
void end_line(BoardTalk& t) {
    const bool has_text = t.line_long || !trimmed_line(t.line).empty();
    if (t.line.find(kEmsi) != std::string::npos)
        t.mail = true;
    else if (has_text)
        t.text = true;
    if (has_text && t.banner.empty()) t.banner = trimmed_line(t.line);
    t.line.clear();
    t.line_long = false;
    keep_for_software(t, ' ');
}

void add_char(BoardTalk& t, char c) {
    if (t.line.size() < kBannerMax)
        t.line += c;
    else if (!blank(c))
        t.line_long = true;
    keep_for_software(t, c);
}

void answer_cursor(BoardTalk& t, std::string& send) {
    if (t.cursor_answers >= kCursorAnswersMax) return;
    t.cursor_answers++;
    const std::string report = std::string(1, kEscape) + "[" + std::to_string(t.answers.rows) +
                               ";" + std::to_string(t.answers.cols) + "R";
    send += board_link_wrap(t.link, report);
}

// Screen bytes on a terminal way: escape sequences taken out (a cursor
// query answered), controls dropped, lines gathered.
void take_screen(BoardTalk& t, std::string_view data, std::string& send) {
    for (const char c : data) {
        const auto u = static_cast<unsigned char>(c);
        switch (t.escape) {
            case kText:
                if (c == kEscape)
                    t.escape = kAfterEscape;
                else if (c == '\r' || c == '\n')
                    end_line(t);
                else if (c == '\t')
                    add_char(t, ' ');
                else if (u >= 0x20 && u != 0x7F)
                    add_char(t, c);
                break;
            case kAfterEscape:
                if (c == '[') {
                    t.escape = kControl;
                    t.sequence.clear();
                } else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') {
                    t.escape = kString;  // OSC, DCS and their kin: up to BEL or ESC '\'
                } else if (c != kEscape) {
                    t.escape = kText;
                }
                break;
            case kControl:
                if (u >= 0x20 && u <= 0x3F) {
                    if (t.sequence.size() < kSequenceMax) t.sequence += c;
                } else {
                    if (c == 'n' && t.sequence == "6") answer_cursor(t, send);
                    t.escape = c == kEscape ? kAfterEscape : kText;
                }
                break;
            case kString:
                if (c == '\a') t.escape = kText;
                if (c == kEscape) t.escape = kStringEscape;
                break;
            case kStringEscape: t.escape = c == '\\' ? kText : kString; break;
        }
    }
}

// SSH: lines until the version line; other lines may come before it.
void take_ssh(BoardTalk& t, std::string_view data, TalkStep& step) {
    for (const char c : data) {
        if (c != '\n') {
            if (t.line.size() < kSshLineMax)
                t.line += c;
            else
                t.line_long = true;
            continue;
        }
        std::string line = t.line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        t.line.clear();
        if (t.line_long) {
            t.line_long = false;
            continue;
        }
        if (line.starts_with(kSsh2) || line.starts_with(kSsh199)) {
            t.ssh = true;
            t.banner = line.substr(0, kBannerMax);
            for (const char l : line) t.window += lower_ascii(l);
            step.done = true;
            return;
        }
        if (line.find(kEmsi) != std::string::npos) t.mail = true;
    }
}

// A binkp frame: a command frame's header (top bit set, 15 bits of
// length), then a command number of binkp's.
bool binkp_frame(std::string_view head) {
    const auto b0 = static_cast<unsigned char>(head[0]);
    const auto b1 = static_cast<unsigned char>(head[1]);
    const auto b2 = static_cast<unsigned char>(head[2]);
    const unsigned length = (b0 & 0x7Fu) << 8 | b1;
    return (b0 & 0x80) && length >= 1 && b2 <= kBinkpCommandMax;
}

void take_data(BoardTalk& t, std::string_view data, TalkStep& step) {
    if (t.link.kind == BoardKind::kSsh)
        take_ssh(t, data, step);
    else
        take_screen(t, data, step.send);
}

}  // namespace

const char* probe_class_word(ProbeClass c) {
    switch (c) {
        case ProbeClass::kAnswered: return "answered";
        case ProbeClass::kMail: return "mail";
        case ProbeClass::kSilent: return "silent";
        case ProbeClass::kRefused: return "refused";
        case ProbeClass::kTimeout: return "timeout";
        case ProbeClass::kNoHost: return "no-host";
        case ProbeClass::kUnreachable: return "unreachable";
        case ProbeClass::kReset: return "reset";
        case ProbeClass::kSkipped: return "skipped";
    }
    return "skipped";
}

std::string board_talk_open(BoardTalk& talk, BoardKind kind, const TelnetClientAnswers& answers) {
    talk = BoardTalk{};
    talk.answers = answers;
    return board_link_open(talk.link, kind, answers);
}

TalkStep board_talk_receive(BoardTalk& talk, std::string_view wire) {
    TalkStep step;
    talk.wire += wire.size();
    BoardLinkInput in = board_link_receive(talk.link, wire);
    if (!in.reply.empty()) {
        talk.telnet_answers++;
        step.send += in.reply;
    }
    std::string data = std::move(in.data);
    if (!talk.head_read) {
        // A binkp frame's first bytes would read as screen text: look at
        // them before they are taken as anything.
        talk.head += data;
        if (talk.head.size() < kHeadSize) return step;
        talk.head_read = true;
        data = std::move(talk.head);
        talk.head.clear();
        if (binkp_frame(data)) {
            talk.mail = true;
            step.done = true;
            return step;
        }
    }
    take_data(talk, data, step);
    if (talk.software.empty()) {
        talk.software = software_in(talk.window);
        const size_t keep = software_longest();
        if (talk.window.size() > keep) talk.window.erase(0, talk.window.size() - keep);
    }
    if (!talk.software.empty()) talk.window.clear();
    return step;
}

std::string board_talk_nudge(BoardTalk& talk) {
    if (!is_terminal(talk.link.kind)) return "";
    // A telnet CR is CR NUL outside binary mode, which is never agreed.
    return board_link_wrap(talk.link, "\r");
}

ProbeClass board_talk_end(BoardTalk& talk, TalkEnd end) {
    if (!talk.head_read && !talk.head.empty()) {
        TalkStep ignored;
        take_data(talk, talk.head, ignored);
        talk.head.clear();
    }
    if (is_terminal(talk.link.kind) && (!talk.line.empty() || talk.line_long)) end_line(talk);
    if (talk.software.empty()) talk.software = software_in(talk.window);
    if (talk.link.kind == BoardKind::kSsh ? talk.ssh : talk.text) return ProbeClass::kAnswered;
    if (talk.mail) return ProbeClass::kMail;
    // A mail program hangs up at a telnet command it did not expect.
    if (end == TalkEnd::kClosed && talk.telnet_answers == 1) return ProbeClass::kMail;
    if (end == TalkEnd::kReset) return ProbeClass::kReset;
    return ProbeClass::kSilent;
}
