#include "tools/advertisement.h"

#include "base/data_file.h"
#include "base/unicode_text.h"
#include "tools/board_row.h"

namespace {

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

std::string fit(std::string text, size_t width) {
    text.resize(width, ' ');
    return text;
}

std::string edge(char left, char fill, char right) {
    return std::string(kFrame) + left + std::string(kInside, fill) + right + "\r\n";
}

std::string boxed(const std::string& colour_and_text) {
    return std::string(kFrame) + kVertical + colour_and_text + kFrame + kVertical + "\r\n";
}

std::string centred(const std::string& text) {
    const std::string cut = text.substr(0, kInside);
    const size_t left = (kInside - cut.size()) / 2;
    return fit(std::string(left, ' ') + cut, kInside);
}

const char* field_title(const std::string& field) {
    static const std::map<std::string, const char*> titles = {
        {"sysop", "Sysop"},       {"location", "Location"}, {"phone", "Phone"},
        {"address", "Address"},   {"port", "Port"},         {"type", "Connect by"},
        {"software", "Software"}, {"hours", "Hours"},       {"website", "Website"},
        {"comment", "About"},
    };
    const auto it = titles.find(field);
    return it == titles.end() ? "" : it->second;
}

}  // namespace

std::string advertisement_make(const std::string& name,
                               const std::map<std::string, std::string>& fields) {
    std::string out = edge(kTopLeft, kHorizontal, kTopRight);
    out += boxed(kTitle + centred(name));
    out += edge(kRuleLeft, kRule, kRuleRight);
    const size_t value_width = kInside - kIndent - kLabel - kIndent;
    bool any = false;
    for (const std::string& field : board_extra_fields()) {
        const auto it = fields.find(field);
        if (it == fields.end() || it->second.empty()) continue;
        // No more of a value than the advertisement can hold is converted.
        const std::string value = utf8_to_cp437_shown(it->second.substr(0, kTextFileCap));
        std::string title = field_title(field);
        // A long comment runs on over as many rows as it needs, up to what
        // an advertisement's reader takes; other values are cut at the frame.
        size_t at = 0;
        do {
            out += boxed(std::string(kFieldLabel) + std::string(kIndent, ' ') + fit(title, kLabel) +
                         kValue + fit(value.substr(at, value_width), value_width + kIndent));
            at += value_width;
            title.clear();
        } while (at < value.size() && field == "comment" && out.size() < kTextFileCap / 2);
        any = true;
    }
    if (!any) out += boxed(std::string(kValue) + centred("No details yet."));
    out += edge(kBottomLeft, kHorizontal, kBottomRight);
    return out + kReset + "\r\n";
}
