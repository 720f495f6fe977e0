#include "net/software.h"

#include <algorithm>

namespace {

struct Known {
    const char* text;  ///< lower-case, as it stands on the board's screen
    const char* name;  ///< the package
};

// More specific strings first: "wildcat! interactive net server" before a
// bare "wildcat!". Each says a package's own name as its screens or its
// SSH server spell it, never a word a board's own text might use.
constexpr Known kKnown[] = {
    {"synchronet", "Synchronet"},
    {"mystic bbs", "Mystic BBS"},
    {"ssh-2.0-mystic", "Mystic BBS"},
    {"enigma\xab bbs", "ENiGMA 1/2 BBS"},      // ½ in CP437
    {"enigma\xc2\xbd bbs", "ENiGMA 1/2 BBS"},  // ½ in UTF-8
    {"enigma 1/2 bbs", "ENiGMA 1/2 BBS"},
    {"enigma-bbs", "ENiGMA 1/2 BBS"},
    {"wildcat! interactive net server", "Wildcat!"},
    {"wildcat!", "Wildcat!"},
    {"pcboard", "PCBoard"},
    {"wwiv", "WWIV"},
    {"renegade bbs", "Renegade"},
    {"telegard", "Telegard"},
    {"maximus-cbcs", "Maximus"},
    {"maximus bbs", "Maximus"},
    {"citadel/ux", "Citadel"},
    {"citadel bbs", "Citadel"},
    {"worldgroup", "Worldgroup"},
    {"the major bbs", "The Major BBS"},
    {"daydream bbs", "DayDream BBS"},
    {"talisman bbs", "Talisman"},
    {"spitfire bbs", "Spitfire"},
    {"remoteaccess", "RemoteAccess"},
    {"searchlight bbs", "Searchlight BBS"},
    {"iniquity", "Iniquity"},
    {"oblivion/2", "Oblivion/2"},
    {"proboard", "ProBoard"},
    {"elebbs", "EleBBS"},
    {"mbse bbs", "MBSE BBS"},
    {"virtual advanced", "Virtual Advanced"},
    {"x/84", "x/84"},
    {"magpie bbs", "Magpie BBS"},
    {"gt power", "GT Power"},
    {"opus-cbcs", "Opus-CBCS"},
};

}  // namespace

std::string software_in(std::string_view text) {
    for (const Known& k : kKnown)
        if (text.find(k.text) != std::string_view::npos) return k.name;
    return "";
}

size_t software_longest() {
    size_t longest = 0;
    for (const Known& k : kKnown) longest = std::max(longest, std::string_view(k.text).size());
    return longest;
}
