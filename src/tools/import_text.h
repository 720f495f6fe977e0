// Small text helpers the import's files share.
#pragma once

#include <cctype>
#include <string>

inline std::string lower(std::string s) {
    // The cast matters: tolower is undefined for negative values other than EOF.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

inline std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    // For " ab " this is 2 - 1 + 1 = 2 characters.
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}
