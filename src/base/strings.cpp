/*
 * Works on the characters of its arguments alone; folder_of never asks the file system whether a
 * path exists.
 */
#include "base/strings.h"

#include <algorithm>
#include <cctype>

std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

std::string lower(std::string s) {
    // tolower is undefined for negative values, which a plain char above 0x7f may be.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string folder_of(const std::string& file) {
    const size_t slash = file.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // Without this case "/a" would give an empty name.
    if (slash == 0) return "/";
    return file.substr(0, slash);
}

bool all_digits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
