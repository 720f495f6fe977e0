// The small string helpers every reader of text files wants, written once.
#pragma once

#include <string>
#include <string_view>

/// `s` without the blanks, tabs, CRs and line feeds at either end.
std::string trimmed(const std::string& s);

/// True when `s` is one or more of the digits 0-9 and nothing else.
bool all_digits(std::string_view s);

/// `s` with its ASCII letters in lower case; every other byte as it is.
std::string lower(std::string s);

/// The folder a file path names its file in: "." for a bare name, "/" for
/// a file at the root.
std::string folder_of(const std::string& file);
