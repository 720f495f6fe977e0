#include "console/colours.h"

#include <algorithm>

#include "base/strings.h"

namespace {

// Terminals that take 24-bit SGR colours but may not say so in COLORTERM
// (a telnet client passes on TERM alone).
constexpr std::string_view kDirectTerminals[] = {
    "xterm-kitty", "kitty", "alacritty", "foot", "wezterm", "iterm2", "xterm-ghostty", "contour",
};

// Terminals whose palette is the VGA's already (the Linux console, PC
// consoles and their ANSI), or that know only the sixteen colours: for them
// the sixteen SGR colours are the right ones.
constexpr std::string_view kSixteenTerminals[] = {
    "linux",    "con80x25", "cons25",      "pcansi",        "ansi",         "ansi-bbs",
    "ansi.sys", "scoansi",  "vt100",       "vt102",         "vt220",        "vt320",
    "vt52",     "dumb",     "xterm-color", "xterm-16color", "xterm-8color", "rxvt-16color",
};

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

template <size_t N>
bool listed(const std::string_view (&names)[N], std::string_view name) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

bool takes_direct(const ColourHints& h, const std::string& term) {
    const std::string colorterm = lower(h.colorterm);
    if (colorterm == "truecolor" || colorterm == "24bit") return true;
    return ends_with(term, "-direct") || listed(kDirectTerminals, term);
}

}  // namespace

ColourMode colours_choose(const ColourHints& h) {
    if (h.charset == Charset::kCp437 || h.choice == ColoursChoice::kAnsi)
        return ColourMode::kSixteen;
    const std::string term = lower(h.terminal);
    if (takes_direct(h, term)) return ColourMode::kDirect;
    if (h.choice == ColoursChoice::kAuto && listed(kSixteenTerminals, term))
        return ColourMode::kSixteen;
    return ColourMode::k256;
}
