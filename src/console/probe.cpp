#include "console/probe.h"

namespace {

constexpr char kEsc = '\x1b';
// A report's numbers: a window is never wider or taller than this, and a
// longer number is no report of ours.
constexpr int kMaxDigits = 5;
// The size request asks for 999;999; a terminal that reports that much did
// not keep the cursor inside its window.
constexpr int kNoSize = 999;

enum class Match { kReply, kOther, kUnfinished };

// Reads ESC [ row ; col R at the start of `s`. `used` is how many bytes
// the reply, or the other sequence that starts there, takes.
Match match_reply(std::string_view s, CursorPos& pos, size_t& used) {
    if (s.size() < 2) return Match::kUnfinished;
    if (s[1] != '[') {
        used = 1;  // a lone Esc, or Esc and a key (Alt+key): the Esc is a key
        return Match::kOther;
    }
    int numbers[2] = {0, 0};
    int which = 0, digits = 0;
    for (size_t i = 2; i < s.size(); i++) {
        const char ch = s[i];
        if (ch >= '0' && ch <= '9' && digits < kMaxDigits) {
            numbers[which] = numbers[which] * 10 + (ch - '0');
            digits++;
        } else if (ch == ';' && which == 0 && digits > 0) {
            which = 1;
            digits = 0;
        } else if (ch == 'R' && which == 1 && digits > 0) {
            pos = {numbers[0], numbers[1]};
            used = i + 1;
            return Match::kReply;
        } else {
            // Another sequence (an arrow key's ESC [ A) or no sequence at
            // all: all of it up to here is the caller's.
            used = i + 1;
            return Match::kOther;
        }
    }
    return Match::kUnfinished;
}

}  // namespace

CprScan cpr_scan(std::string_view bytes, int wanted, bool final) {
    CprScan out;
    size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] != kEsc || static_cast<int>(out.replies.size()) >= wanted) {
            out.keys += bytes[i++];
            continue;
        }
        CursorPos pos;
        size_t used = 0;
        const Match m = match_reply(bytes.substr(i), pos, used);
        if (m == Match::kUnfinished) {
            if (!final) {
                out.rest = bytes.substr(i);
                return out;
            }
            used = bytes.size() - i;
        }
        if (m == Match::kReply)
            out.replies.push_back(pos);
        else
            out.keys.append(bytes.substr(i, used));
        i += used;
    }
    return out;
}

ProbeFinding probe_decide(const std::vector<CursorPos>& replies, bool asked_size) {
    ProbeFinding f;
    f.answered = !replies.empty();
    if (replies.size() >= 2 && replies[1].row == replies[0].row)
        f.utf8 = replies[1].col - replies[0].col == 1;
    if (asked_size && replies.size() >= 3) {
        const CursorPos& corner = replies[2];
        if (corner.row > 0 && corner.col > 0 && corner.row < kNoSize && corner.col < kNoSize) {
            f.rows = corner.row;
            f.cols = corner.col;
        }
    }
    return f;
}

std::string probe_erase(const ProbeFinding& found, const std::vector<CursorPos>& replies) {
    if (!found.answered) return "\r\x1b[K";
    return "\x1b[" + std::to_string(replies[0].row) + ";1H\x1b[2K";
}
