// The small string helpers every reader of text files wants, written once.
#pragma once

#include <string>

/// `s` without the blanks, tabs, CRs and line feeds at either end.
std::string trimmed(const std::string& s);

/// `s` with its ASCII letters in lower case; every other byte as it is.
std::string lower(std::string s);

/// The folder a file path names its file in: "." for a bare name, "/" for
/// a file at the root.
std::string folder_of(const std::string& file);
