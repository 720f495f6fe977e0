#include "directory/page_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string_view>

#include "base/data_file.h"
#include "base/text_reader.h"

namespace {

// A piece holds at most 38 characters, its line end included: a line of
// 38 characters or more before its line end is read as several lines.
constexpr size_t kPieceMax = 38;
constexpr std::string_view kMarker = "--options--";

// One piece as the menu reads it, with where it starts in the file.
struct Piece {
    std::string text;
    int line = 0;
    bool continues = false;  ///< the line goes on in the next piece
};

// Splits `bytes` into pieces as DOS's text reader does, keeping the line
// number of each piece.
std::vector<Piece> read_pieces(const std::string& bytes) {
    std::vector<Piece> pieces;
    if (bytes.empty()) return pieces;
    std::string copy = bytes;  // fmemopen wants a writable buffer
    TextReader r{fmemopen(copy.data(), copy.size(), "rb")};
    if (!r.file) return pieces;
    int line = 1;
    size_t at = 0;
    for (std::string text; text_read_piece(r, kPieceMax, text);) {
        const size_t next = static_cast<size_t>(std::ftell(r.file));
        Piece p{text, line, false};
        const int newlines = static_cast<int>(std::count(
            bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(next), '\n'));
        p.continues = newlines == 0 && !r.ended && next < bytes.size();
        line += newlines;
        at = next;
        pieces.push_back(std::move(p));
    }
    std::fclose(r.file);
    return pieces;
}

std::string without_line_end(std::string s) {
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

bool is_marker(const std::string& s) {
    return s.compare(0, kMarker.size(), kMarker) == 0;
}

// A column or row line: blanks, an optional sign, then decimal digits up
// to the first other character; no digits is 0. Empty when the number does
// not fit an int.
std::optional<int> parse_number(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || (line[i] >= 9 && line[i] <= 13))) i++;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    long long value = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; i++) {
        value = value * 10 + (line[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

bool plain_mask(const std::string& text) {
    if (text.empty() || text.size() > 10) return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return std::stoull(text) <= 0xFFFFFFFFull;
}

// Where each entry would start if no line were too long: the file read
// line by line as its writer meant it, for naming the entry a long line
// breaks.
std::vector<int> intended_entries(const std::string& bytes) {
    std::vector<int> starts;
    int line = 0;
    int in_entry = 0;  // lines of the current entry still to come
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        const std::string text = bytes.substr(at, end - at);
        at = end + 1;
        line++;
        if (in_entry > 0) {
            in_entry--;
        } else if (!is_marker(text)) {
            starts.push_back(line);
            in_entry = 2;
        }
    }
    return starts;
}

}  // namespace

PageFile page_file_read(const std::string& path, int page) {
    PageFile scan;
    const int fd = data_file_open(path.c_str());
    if (fd < 0) {
        scan.error = data_file_error(errno);
        return scan;
    }
    // A read that fails part way ends the file there, as it always has for
    // the menu: what came before it is the page.
    std::vector<uint8_t> raw;
    bool more = false;
    data_file_read(fd, kTextFileCap, raw, more);
    close(fd);
    const std::string bytes(raw.begin(), raw.end());
    scan.opened = true;

    const std::vector<Piece> pieces = read_pieces(bytes);
    // An entry's later lines past the end are the last piece again, as the
    // menu reads them.
    auto piece = [&](size_t i) -> const Piece& { return pieces[std::min(i, pieces.size() - 1)]; };
    int section = 0;  // 0 layout, 1 left options, 2 right options
    for (size_t i = 0; i < pieces.size();) {
        const Piece& first = pieces[i];
        if (is_marker(first.text)) {
            if (section < 2) scan.marker_line[section] = first.line;
            section = std::min(section + 1, 2);
            i++;
            continue;
        }
        if (section == 0) {
            PageLayout l;
            l.column = parse_number(first.text);
            l.row = parse_number(piece(i + 1).text);
            l.text = piece(i + 2).text;
            scan.layout.push_back(std::move(l));
        } else {
            PageOption o;
            o.page = page;
            o.column = section - 1;
            o.row = parse_number(first.text);
            o.mask_text = without_line_end(piece(i + 1).text);
            o.mask = parse_mask(piece(i + 1).text);
            o.mask_plain = plain_mask(o.mask_text);
            o.label_line = piece(i + 2).text;
            o.label = without_line_end(o.label_line);
            o.line = first.line;
            scan.options.push_back(std::move(o));
        }
        i += 3;
    }

    const std::vector<int> starts = intended_entries(bytes);
    for (size_t i = 0; i < pieces.size(); i++) {
        if (!pieces[i].continues || (i > 0 && pieces[i - 1].continues)) continue;
        PageLongLine l;
        l.line = pieces[i].line;
        size_t j = i;
        while (j < pieces.size() && pieces[j].continues) l.length += pieces[j++].text.size();
        if (j < pieces.size()) l.length += without_line_end(pieces[j].text).size();
        // The rest is read as the next line of its entry: a first or
        // second line breaks its own entry, a last line the one after.
        for (size_t e = 0; e < starts.size() && starts[e] <= l.line; e++) {
            const bool last_line = l.line - starts[e] == 2;
            l.broken_entry = !last_line ? starts[e] : e + 1 < starts.size() ? starts[e + 1] : 0;
        }
        scan.long_lines.push_back(l);
    }
    return scan;
}

uint32_t parse_mask(std::string_view line) {
    uint32_t value = 0;  // unsigned arithmetic keeps it modulo 2^32
    for (size_t i = 0; i < line.size() && line[i] >= '0' && line[i] <= '9'; i++)
        value = value * 10 + static_cast<uint32_t>(line[i] - '0');
    return value;
}

std::optional<int> page_file_parse_number(std::string_view line) {
    return parse_number(line);
}
