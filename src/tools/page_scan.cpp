#include "tools/page_scan.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "console/cp437.h"
#include "selection/page_file.h"
#include "ui/text_file.h"

namespace {

// What the menu reads at a time, line end included.
constexpr size_t kPieceMax = 38;
constexpr std::string_view kMarker = "--options--";

// One piece as the menu reads it, with where it starts in the file.
struct Piece {
    std::string text;
    int line = 0;
    bool continues = false;  ///< the line goes on in the next piece
};

// Splits `bytes` the way the menu's reader does, keeping the line number
// of each piece; the reader itself does the splitting so the two never
// drift apart.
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

bool plain_mask(const std::string& text) {
    if (text.empty() || text.size() > 10) return false;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return std::stoull(text) <= 0xFFFFFFFFull;
}

std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool same_label(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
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

PageScan page_scan(const std::string& path, int page) {
    PageScan scan;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        scan.error = std::strerror(errno);
        return scan;
    }
    std::string bytes;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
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
        if (section > 0) {
            PageOption o;
            o.page = page;
            o.column = section - 1;
            o.row = page_parse_number(first.text);
            o.mask_text = without_line_end(piece(i + 1).text);
            o.mask = parse_mask(piece(i + 1).text);
            o.mask_plain = plain_mask(o.mask_text);
            o.label = without_line_end(piece(i + 2).text);
            o.line = first.line;
            scan.options.push_back(o);
        }
        i += 3;
    }

    for (size_t i = 0; i < pieces.size(); i++) {
        if (!pieces[i].continues || (i > 0 && pieces[i - 1].continues)) continue;
        PageLongLine l;
        l.line = pieces[i].line;
        size_t j = i;
        while (j < pieces.size() && pieces[j].continues) l.length += pieces[j++].text.size();
        if (j < pieces.size()) l.length += without_line_end(pieces[j].text).size();
        // The rest is read as the next line of its entry: a first or
        // second line breaks its own entry, a last line the one after.
        const std::vector<int> starts = intended_entries(bytes);
        for (size_t e = 0; e < starts.size() && starts[e] <= l.line; e++) {
            const bool last_line = l.line - starts[e] == 2;
            l.broken_entry = !last_line ? starts[e] : e + 1 < starts.size() ? starts[e + 1] : 0;
        }
        scan.long_lines.push_back(l);
    }
    return scan;
}

Categories categories_load() {
    Categories c;
    for (int page = 0; page < 2; page++)
        c.pages[page] = page_scan("select." + std::to_string(page), page);
    return c;
}

std::vector<std::string> categories_of(const Categories& c, uint32_t page0_mask,
                                       uint32_t page1_mask) {
    std::vector<std::string> labels;
    const uint32_t masks[2] = {page0_mask, page1_mask};
    for (const PageScan& scan : c.pages) {
        for (const PageOption& o : scan.options) {
            if (!o.on_screen() || (o.mask & masks[o.page]) == 0) continue;
            std::string label = trimmed(cp437_to_utf8(o.label));
            if (std::find(labels.begin(), labels.end(), label) == labels.end())
                labels.push_back(label);
        }
    }
    return labels;
}

bool categories_add(const Categories& c, const std::string& label, uint32_t masks[2]) {
    bool found = false;
    const std::string wanted = trimmed(label);
    for (const PageScan& scan : c.pages) {
        for (const PageOption& o : scan.options) {
            if (!o.on_screen() || o.mask == 0) continue;
            if (!same_label(trimmed(cp437_to_utf8(o.label)), wanted)) continue;
            masks[o.page] |= o.mask;
            found = true;
        }
    }
    return found;
}
