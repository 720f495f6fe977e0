#include "tools/import_syncterm.h"

// SyncTERM's dialing directory, read with inih. The parser is fed line by
// line so that rows and faults keep the file's line numbers, and after each
// section line it is handed a marker key of our own: inih reports only
// keys, and a board whose section has none must not vanish. A board's name
// is taken from the line itself, from the first '[' to the last ']', as
// SyncTERM writes "[Wrong Number ][ BBS]"; inih would stop at the first.
#include <ini.h>

#include <climits>
#include <cstring>

#include "base/cp437.h"
#include "base/strings.h"
#include "base/unicode_text.h"

namespace {

// A key no line of a real file can hold (inih strips blanks, not this).
constexpr const char* kSectionMarker = "\x01";
constexpr const char kMarkerLine[] = "\x01=\n";

struct Parse {
    const std::string& text;
    size_t at = 0;
    int line = 0;  ///< the file's line the last piece handed over is on
    bool at_line_start = true;
    bool section_line = false;  ///< the line being handed over opens a section
    bool marker_due = false;
    bool marker_line = false;     ///< the line inih handles now is our marker, not the file's
    std::vector<int> lines = {};  ///< per line inih counts: the file's line
    std::vector<char> section_opening = {};  ///< per line inih counts: it started with '['
    std::vector<BoardRow> rows = {};
    std::string section_text = {};  ///< what follows the last section line's '['
    int too_many_line = 0;          ///< where the first board past kImportBoardsMax starts, 0 none
};

// Enough of a long name to say how long it is; no name that long fits.
constexpr size_t kSectionTextMax = 4096;

// Older files were written in the PC's own character set.
std::string as_utf8(const char* s) {
    return utf8_or_cp437(s);
}

// The name in a section line's text after its '[': up to the last ']'.
std::string section_name(const std::string& after_bracket) {
    const size_t close = after_bracket.rfind(']');
    return after_bracket.substr(0, close);
}

char* read_piece(char* str, int num, void* stream) {
    auto* p = static_cast<Parse*>(stream);
    if (p->marker_due) {
        p->marker_due = false;
        p->marker_line = true;
        std::memcpy(str, kMarkerLine, sizeof kMarkerLine);
        p->lines.push_back(p->line);
        p->section_opening.push_back(0);
        return str;
    }
    // The file as if its last line ended with a line end, as inih wants.
    const std::string& text = p->text;
    const size_t size = text.size() + (!text.empty() && text.back() != '\n');
    if (p->at >= size || num < 2) return nullptr;
    p->marker_line = false;
    const size_t room = static_cast<size_t>(num) - 1;
    const size_t nl = text.find('\n', p->at);
    const size_t end = std::min(nl == std::string::npos ? size : nl + 1, p->at + room);
    const size_t from_text = std::min(end, text.size()) - p->at;
    std::memcpy(str, text.data() + p->at, from_text);
    if (end > text.size()) str[from_text] = '\n';
    str[end - p->at] = '\0';
    const std::string_view piece(str, end - p->at);
    std::string_view rest = piece;  // of a section line: what follows its '['
    if (p->at_line_start) {
        p->line++;
        p->lines.push_back(p->line);
        // As inih tells a section: '[' first, and a ']' somewhere after it.
        const size_t first = piece.find_first_not_of(" \t\n\v\f\r");
        p->section_opening.push_back(
            static_cast<char>(first != std::string_view::npos && piece[first] == '['));
        p->section_line = false;
        p->section_text.clear();
        if (p->section_opening.back()) rest.remove_prefix(first + 1);
    }
    if (p->section_opening.back()) {
        const size_t room_left =
            kSectionTextMax - std::min(kSectionTextMax, p->section_text.size());
        p->section_text.append(rest.substr(0, room_left));
        p->section_line = p->section_line || rest.find(']') != std::string_view::npos;
    }
    p->at = end;
    p->at_line_start = piece.back() == '\n';
    if (p->at_line_start && p->section_line) p->marker_due = true;
    return str;
}

int on_value(void* user, const char* /*section*/, const char* name, const char* value) {
    auto* p = static_cast<Parse*>(user);
    // A key of the file's own may spell the marker too.
    if (p->marker_line && std::strcmp(name, kSectionMarker) == 0) {
        // Past the boards a directory holds, sections are only counted.
        if (p->rows.size() >= kImportBoardsMax) {
            if (p->too_many_line == 0) p->too_many_line = p->line;
            return 1;
        }
        BoardRow row;
        row.line = p->line;
        row.name = as_utf8(section_name(p->section_text).c_str());
        p->rows.push_back(std::move(row));
        return 1;
    }
    if (p->rows.empty()) return 1;  // settings before the first board belong to no board
    if (p->too_many_line != 0) return 1;
    const std::string key = lower(name);
    const std::string field = key == "address"          ? "address"
                              : key == "port"           ? "port"
                              : key == "connectiontype" ? "type"
                              : key == "comment"        ? "comment"
                                                        : "";
    if (!field.empty()) p->rows.back().extra[field] = trimmed(as_utf8(value));
    return 1;
}

// inih's settings are the library's own globals: set ours for one parse
// and put back what was there. Lines of any length, no inline comments
// (a ';' belongs to the comment text), no continuation lines.
struct ParserSettings {
    bool use_stack = ini_use_stack, allow_realloc = ini_allow_realloc;
    bool multiline = ini_allow_multiline, inline_comments = ini_allow_inline_comments;
    bool no_value = ini_allow_no_value, stop_on_first = ini_stop_on_first_error;
    int max_line = ini_max_line, initial_alloc = ini_initial_alloc;
    ParserSettings() {
        ini_use_stack = false;
        ini_allow_realloc = true;
        ini_max_line = INT_MAX;
        ini_initial_alloc = 512;
        ini_allow_multiline = false;
        ini_allow_inline_comments = false;
        ini_allow_no_value = false;
        ini_stop_on_first_error = false;
    }
    ~ParserSettings() {
        ini_max_line = max_line;
        ini_initial_alloc = initial_alloc;
        ini_use_stack = use_stack;
        ini_allow_realloc = allow_realloc;
        ini_allow_multiline = multiline;
        ini_allow_inline_comments = inline_comments;
        ini_allow_no_value = no_value;
        ini_stop_on_first_error = stop_on_first;
    }
    ParserSettings(const ParserSettings&) = delete;
    ParserSettings& operator=(const ParserSettings&) = delete;
};

// The text with each line longer than kImportFieldMax put by a short one
// that stands in for it (a section of no name, or a comment), so that the
// parser never holds it; their numbers go to `long_lines`. Empty, with no
// line named, when there is none: the text is read as it is.
std::string without_long_lines(const std::string& text, std::vector<int>& long_lines) {
    std::string out;
    int line = 1;
    size_t copied = 0;  // text[0..copied) is in `out`
    for (size_t at = 0; at < text.size(); line++) {
        const size_t nl = text.find('\n', at);
        const size_t end = nl == std::string::npos ? text.size() : nl;
        if (end - at > kImportFieldMax) {
            if (long_lines.empty()) out.reserve(text.size() - (end - at));
            out.append(text, copied, at - copied);
            const size_t first = text.find_first_not_of(" \t\v\f\r", at);
            out += first < end && text[first] == '[' ? "[\x01]" : ";";
            copied = end;
            long_lines.push_back(line);
        }
        at = end + 1;
    }
    if (!long_lines.empty()) out.append(text, copied, std::string::npos);
    return out;
}

}  // namespace

std::vector<BoardRow> import_syncterm_read(const std::string& text_read,
                                           std::vector<RowError>& errors) {
    std::vector<int> long_lines;
    const std::string cut = without_long_lines(text_read, long_lines);
    const std::string& text = long_lines.empty() ? text_read : cut;
    Parse p{text};
    int status = 0;
    {
        const ParserSettings settings;
        status = ini_parse_stream(read_piece, &p, on_value, &p);
    }
    if (status == -2) {
        errors.push_back({1, "out of memory while reading"});
    } else if (status > 0) {
        // inih tells only the first line it could not read.
        const size_t i = static_cast<size_t>(status) - 1;
        const int line = i < p.lines.size() ? p.lines[i] : p.line;
        const bool section = i < p.section_opening.size() && p.section_opening[i];
        errors.push_back({line, section ? "a section line must end with ']'"
                                        : "expected 'Key=Value' or '[Board name]'"});
    }
    if (p.too_many_line != 0) errors.push_back({p.too_many_line, board_too_many()});
    if (long_lines.empty()) return std::move(p.rows);
    // A long line's board is left out: the last one that starts at or
    // before it.
    std::vector<BoardRow> rows;
    size_t next_long = 0;
    for (size_t i = 0; i < p.rows.size(); i++) {
        const int ends = i + 1 < p.rows.size() ? p.rows[i + 1].line : INT_MAX;
        bool whole = true;
        for (; next_long < long_lines.size() && long_lines[next_long] < ends; next_long++) {
            errors.push_back({long_lines[next_long], board_too_long("a line")});
            whole = whole && long_lines[next_long] < p.rows[i].line;
        }
        if (whole) rows.push_back(std::move(p.rows[i]));
    }
    for (; next_long < long_lines.size(); next_long++)
        errors.push_back({long_lines[next_long], board_too_long("a line")});
    return rows;
}
