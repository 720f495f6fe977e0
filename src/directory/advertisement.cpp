#include "directory/advertisement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "base/cp437.h"
#include "base/data_file.h"
#include "base/unicode_text.h"

namespace {

// Counted in columns, which equal bytes here because CP437 takes one byte per character. With the
// two sides a row is 78 wide.
constexpr size_t kInside = 76;  // between the frame's two sides
constexpr size_t kLabel = 11;
constexpr size_t kIndent = 2;

// The frame in light cyan on blue, as the bundled advertisements draw it.
constexpr const char* kFrame = "\x1b[0;1;36;44m";
constexpr const char* kTitle = "\x1b[0;1;33;44m";  // yellow
constexpr const char* kFieldLabel = "\x1b[0;36;44m";
constexpr const char* kValue = "\x1b[0;1;37;44m";  // bright white
constexpr const char* kReset = "\x1b[0m";

// CP437 box drawing: double frame, single rule.
constexpr char kTopLeft = '\xC9', kTopRight = '\xBB', kBottomLeft = '\xC8', kBottomRight = '\xBC';
constexpr char kHorizontal = '\xCD', kVertical = '\xBA';
constexpr char kRuleLeft = '\xC7', kRuleRight = '\xB6', kRule = '\xC4';

// Cuts as well as pads, to exactly `width` bytes. The text must hold no colour escapes, since they
// would be counted as columns.
std::string fit(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}

std::string edge(char left, char fill, char right) {
    return std::string(kFrame) + left + std::string(kInside, fill) + right + "\r\n";
}

// Measures nothing: the caller must pass exactly kInside visible columns, escapes not counted. The
// frame colour is set again before the right side, which would otherwise take the colour of the
// text.
std::string boxed(const std::string& colour_and_text) {
    return std::string(kFrame) + kVertical + colour_and_text + kFrame + kVertical + "\r\n";
}

// An odd blank goes to the right: a name of 3 characters gets 36 blanks before it and 37 after.
std::string centred(const std::string& text) {
    const std::string cut = text.substr(0, kInside);
    const size_t left = (kInside - cut.size()) / 2;
    return fit(std::string(left, ' ') + cut, kInside);
}

const char* field_title(const std::string& field) {
    static const std::map<std::string, const char*> titles = {
        {"sysop", "Sysop"},     {"location", "Location"}, {"phone", "Phone"},
        {"address", "Address"}, {"port", "Port"},         {"type", "Connect by"},
        {"fidonet", "FidoNet"}, {"software", "Software"}, {"hours", "Hours"},
        {"website", "Website"}, {"comment", "About"},
    };
    const auto it = titles.find(field);
    return it == titles.end() ? "" : it->second;
}

// More of a value than the comment block can hold is never looked at.
constexpr size_t kValueMax = kSauceMaxComments * kSauceCommentWidth;

// A value as the comment lines carry it: CP437, with the C0 control codes
// and DEL as blanks. Bytes 0x80-0xFF are CP437's letters and signs (Ç ü é
// ... É Ü), never controls: they are kept.
std::string comment_text(const std::string& value) {
    std::string shown = utf8_to_cp437_shown(value.substr(0, kValueMax));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return shown;
}

// The comment key of a field a card shows.
std::string contact_key(const std::string& field) {
    for (const auto& [f, key] : advertisement_contact_keys())
        if (f == field) return key;
    return "";
}

// The SAUCE record's comment lines for `fields`, in the order of the keys'
// table: the description last, so that it has what room is left.
Sauce contact_record(const std::map<std::string, std::string>& fields) {
    Sauce sauce;
    for (const auto& [field, key] : advertisement_contact_keys()) {
        const auto it = fields.find(field);
        if (it != fields.end() && !it->second.empty())
            sauce_add_comment(sauce, key, comment_text(it->second));
    }
    return sauce;
}

// `text` in rows of at most `width` characters, broken at blanks; only a
// word longer than a row is cut. The blanks at a break are dropped.
std::vector<std::string> wrapped(const std::string& text, size_t width) {
    std::vector<std::string> rows;
    size_t at = 0;
    while (true) {
        at = text.find_first_not_of(' ', at);
        if (at == std::string::npos) break;
        if (text.size() - at <= width) {
            rows.push_back(text.substr(at));
            break;
        }
        // A blank right after a full row ends its last word whole.
        size_t cut = text.rfind(' ', at + width);
        if (cut == std::string::npos || cut <= at) cut = at + width;
        rows.push_back(text.substr(at, text.find_last_not_of(' ', cut - 1) + 1 - at));
        at = cut;
    }
    return rows;
}

}  // namespace

const std::vector<std::string>& advertisement_fields() {
    static const std::vector<std::string> fields = {
        "sysop",   "location", "phone", "address", "port",    "type",
        "fidonet", "software", "hours", "website", "comment",
    };
    return fields;
}

const std::vector<std::pair<std::string, std::string>>& advertisement_contact_keys() {
    static const std::vector<std::pair<std::string, std::string>> keys = {
        {"address", "Address"}, {"port", "Port"},           {"type", "ConnectionType"},
        {"phone", "Telephone"}, {"sysop", "Sysop"},         {"location", "Location"},
        {"fidonet", "FidoNet"}, {"software", "Software"},   {"hours", "Hours"},
        {"website", "Website"}, {"comment", "Description"},
    };
    return keys;
}

std::string advertisement_today() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char date[16];
    std::strftime(date, sizeof date, "%Y%m%d", &tm);
    return date;
}

std::string advertisement_make(const std::string& name,
                               const std::map<std::string, std::string>& fields,
                               const std::string& date) {
    // The card shows what the record carries, as it reads back: an
    // advertisement made again from an export of these fields is the same,
    // byte for byte.
    Sauce sauce = contact_record(fields);
    std::string out = edge(kTopLeft, kHorizontal, kTopRight);
    out += boxed(kTitle + centred(name));
    out += edge(kRuleLeft, kRule, kRuleRight);
    const size_t value_width = kInside - kIndent - kLabel - kIndent;
    bool any = false;
    for (const std::string& field : advertisement_fields()) {
        const std::string key = contact_key(field);
        const std::string value = key.empty() ? "" : sauce_comment_value(sauce, key);
        std::string title = field_title(field);
        for (const std::string& row : wrapped(value, value_width)) {
            out += boxed(std::string(kFieldLabel) + std::string(kIndent, ' ') + fit(title, kLabel) +
                         kValue + fit(row, value_width + kIndent));
            title.clear();
            any = true;
        }
    }
    if (!any) out += boxed(std::string(kValue) + centred("No details yet."));
    out += edge(kBottomLeft, kHorizontal, kBottomRight);
    out += kReset + std::string("\r\n");

    sauce.title = name;
    sauce.group = kSauceOurGroup;
    sauce.date = date;
    sauce.file_size = static_cast<uint32_t>(out.size());
    sauce.lines = static_cast<uint16_t>(std::count(out.begin(), out.end(), '\n'));
    return out + sauce_trailer(sauce);
}

AdvertisementInfo advertisement_info(std::string_view bytes) {
    AdvertisementInfo info;
    info.has_sauce = sauce_read(bytes, info.sauce);
    if (!info.has_sauce) return info;
    // Contact data is read whatever the group says; this flag only tells whose record it is.
    info.ours = info.sauce.group == kSauceOurGroup;
    for (const auto& [field, key] : advertisement_contact_keys()) {
        const std::string value = sauce_comment_value(info.sauce, key);
        // A field without a value gets no entry rather than an empty one, which keeps two contact
        // maps directly comparable.
        if (!value.empty()) info.contact[field] = cp437_to_utf8(value);
    }
    return info;
}

AdvertisementInfo advertisement_info_of(const std::string& path) {
    const int fd = data_file_open(path.c_str());
    if (fd < 0) return {};
    // The record sits in the last bytes: no more is read than the comment
    // block and the record can take.
    constexpr off_t kTail = 128 + 5 + 255 * 64;
    const off_t size = lseek(fd, 0, SEEK_END);
    // A file of 20000 bytes is read from 3547 on, the last 16453 bytes; a shorter one than that is
    // read whole.
    const off_t from = size > kTail ? size - kTail : 0;
    std::string tail;
    if (size > 0 && lseek(fd, from, SEEK_SET) == from) {
        tail.resize(static_cast<size_t>(size - from));
        size_t got = 0;
        while (got < tail.size()) {
            const ssize_t n = read(fd, tail.data() + got, tail.size() - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        // Drops the unfilled end if the file gave fewer bytes than its size promised, so that no
        // zero bytes stand where the record is looked for.
        tail.resize(got);
    }
    close(fd);
    return advertisement_info(tail);
}

std::map<std::string, std::string> advertisement_contact(
    const std::map<std::string, std::string>& fields) {
    // Through the record itself, so that cut and converted values compare
    // as they will read back.
    const Sauce sauce = contact_record(fields);
    if (sauce.comments.empty()) return {};
    return advertisement_info(sauce_trailer(sauce)).contact;
}
