#include "base/sauce.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr size_t kRecord = 128;
constexpr size_t kCommentLine = kSauceCommentWidth;
constexpr size_t kMaxComments = kSauceMaxComments;
constexpr char kCtrlZ = '\x1a';

// What starts a line that continues the value of the line before.
constexpr std::string_view kContinued = "+=";
// The longest run of blanks a value keeps: a continuation line must reach
// past it to a character that is not a blank, or its piece would end in
// blanks the padding swallows.
constexpr size_t kBlankRunMax = kCommentLine - kContinued.size() - 1;

bool same_key(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// `value` as the lines can carry it: no blanks at either end, no run of
// blanks longer than kBlankRunMax.
std::string storable(std::string_view value) {
    const size_t first = value.find_first_not_of(' ');
    if (first == std::string_view::npos) return "";
    value = value.substr(first, value.find_last_not_of(' ') + 1 - first);
    std::string out;
    size_t run = 0;
    for (char c : value) {
        run = c == ' ' ? run + 1 : 0;
        if (run <= kBlankRunMax) out += c;
    }
    return out;
}

// Gives exactly `width` bytes, cutting or filling as needed, because each later field's offset
// depends on it.
std::string padded(const std::string& text, size_t width, char pad = ' ') {
    std::string out = text.substr(0, width);
    out.resize(width, pad);
    return out;
}

void put_le(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Starts at the highest byte, so each shift makes room for the next lower one: 50 00 gives 0x50 =
// 80. The caller makes sure the bytes are there.
uint32_t get_le(std::string_view in, size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; i--)
        value = (value << 8) | static_cast<unsigned char>(in[at + static_cast<size_t>(i)]);
    return value;
}

// A field without its padding: trailing blanks and NULs.
std::string unpadded(std::string_view field) {
    // The explicit length 2 keeps the NUL in the set; built from the literal alone, the view would
    // end before it.
    const size_t end = field.find_last_not_of(std::string_view(" \0", 2));
    return std::string(end == std::string_view::npos ? std::string_view{}
                                                     : field.substr(0, end + 1));
}

}  // namespace

std::string sauce_trailer(const Sauce& sauce) {
    std::string out(1, kCtrlZ);
    // The count is stored in one byte, so the cap keeps it equal to the number of lines written.
    const size_t comments = std::min(sauce.comments.size(), kMaxComments);
    if (comments > 0) {
        out += "COMNT";
        for (size_t i = 0; i < comments; i++) out += padded(sauce.comments[i], kCommentLine);
    }
    out += "SAUCE00";
    out += padded(sauce.title, 35);
    out += padded(sauce.author, 20);
    out += padded(sauce.group, 20);
    out += padded(sauce.date, 8);
    put_le(out, sauce.file_size, 4);
    out += '\x01';  // character data
    out += '\x01';  // ANSi
    put_le(out, sauce.width, 2);
    put_le(out, sauce.lines, 2);
    put_le(out, 0, 4);  // TInfo3, TInfo4
    out += static_cast<char>(comments);
    out += '\0';                   // no flags
    out += std::string(22, '\0');  // no font named
    return out;
}

bool sauce_read(std::string_view file, Sauce& sauce) {
    // Resets first, so a reused Sauce keeps nothing from an earlier file even when the result is
    // false.
    sauce = Sauce{};
    if (file.size() < kRecord) return false;
    const std::string_view r = file.substr(file.size() - kRecord);
    if (r.substr(0, 7) != "SAUCE00") return false;
    sauce.title = unpadded(r.substr(7, 35));
    sauce.author = unpadded(r.substr(42, 20));
    sauce.group = unpadded(r.substr(62, 20));
    sauce.date = unpadded(r.substr(82, 8));
    sauce.file_size = get_le(r, 90, 4);
    sauce.width = static_cast<uint16_t>(get_le(r, 96, 2));
    sauce.lines = static_cast<uint16_t>(get_le(r, 98, 2));
    const size_t comments = static_cast<unsigned char>(r[104]);
    // Three comments make 5 + 3 * 64 = 197 bytes, so the file needs at least 325 for them to be
    // read.
    const size_t block = 5 + comments * kCommentLine;
    if (comments > 0 && file.size() >= kRecord + block) {
        const std::string_view b = file.substr(file.size() - kRecord - block, block);
        if (b.substr(0, 5) == "COMNT")
            for (size_t i = 0; i < comments; i++)
                sauce.comments.push_back(unpadded(b.substr(5 + i * kCommentLine, kCommentLine)));
    }
    return true;
}

std::string sauce_add_comment(Sauce& sauce, std::string_view key, std::string_view value) {
    const std::string rest = storable(value);
    std::string held;
    std::string head = std::string(key) + "=";
    size_t at = 0;
    while (at < rest.size() && sauce.comments.size() < kMaxComments && head.size() < kCommentLine) {
        const size_t room = kCommentLine - head.size();
        size_t take = rest.size() - at;
        if (take > room) {
            // Cut between words, the blanks going to the next line; a word
            // longer than a line is cut where the line ends.
            const size_t blank = rest.rfind(' ', at + room);
            const size_t word_end = blank == std::string::npos || blank <= at
                                        ? std::string::npos
                                        : rest.find_last_not_of(' ', blank);
            take = word_end != std::string::npos && word_end >= at ? word_end + 1 - at : room;
        }
        // The piece ends on a character that is not a blank: there is one
        // within reach, as the piece starts on one or on a run no longer
        // than kBlankRunMax, and the value ends on one.
        while (rest[at + take - 1] == ' ') take--;
        sauce.comments.push_back(head + rest.substr(at, take));
        held += rest.substr(at, take);
        at += take;
        head = kContinued;
    }
    return held;
}

std::string sauce_comment_value(const Sauce& sauce, std::string_view key) {
    for (size_t i = 0; i < sauce.comments.size(); i++) {
        const std::string& line = sauce.comments[i];
        const size_t eq = line.find('=');
        if (eq == std::string::npos || !same_key(std::string_view(line).substr(0, eq), key))
            continue;
        std::string value = line.substr(eq + 1);
        while (++i < sauce.comments.size() &&
               std::string_view(sauce.comments[i]).substr(0, kContinued.size()) == kContinued)
            value += sauce.comments[i].substr(kContinued.size());
        return value;
    }
    return "";
}
