// The names the command line gives the file formats: one table per kind
// (export, import), one lookup for both.
#pragma once

#include <strings.h>

#include <cstddef>
#include <string>

template <typename Format>
struct FormatName {
    const char* name;
    Format format;
};

/// Sets `format` to the entry of `table` named `name` (either case).
/// Returns false, `format` untouched, when none is.
template <typename Format, size_t N>
bool format_from_name(const FormatName<Format> (&table)[N], const std::string& name,
                      Format& format) {
    for (const FormatName<Format>& f : table) {
        if (strcasecmp(name.c_str(), f.name) == 0) {
            format = f.format;
            return true;
        }
    }
    return false;
}
