/*
 * Turns record numbers into advertisement names and back, checking the result by rebuilding the
 * name.
 */
#include "directory/directory_files.h"

#include <algorithm>
#include <cstdio>

#include "base/strings.h"

std::string advertisement_file(int record) {
    // Room for "file", eleven characters of a 32-bit int and the terminator.
    char name[16];
    std::snprintf(name, sizeof name, "file%04i", record);
    return name;
}

bool advertisement_named(std::string_view name) {
    constexpr std::string_view kStem = "file";
    return name.size() >= kStem.size() + 4 && name.substr(0, kStem.size()) == kStem &&
           all_digits(name.substr(kStem.size()));
}

int advertisement_number(std::string_view name) {
    // Five digits at most, so n cannot overflow.
    if (!advertisement_named(name) || name.size() > 4 + 5) return -1;
    int n = 0;
    for (char c : name.substr(4)) n = n * 10 + (c - '0');
    // Refuses extra zeros: file00012 gives 12, whose name is file0012, so -1.
    return n < kMaxRecords && advertisement_file(n) == name ? n : -1;
}
