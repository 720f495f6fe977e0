// ANSI art as the program shows an advertisement, for tests and benchmarks.
#pragma once

#include <string>

#include "console/screen.h"

/// The bytes of a file as the program's text reader hands them on: up to
/// the first Ctrl+Z, without 13s, a zero byte hiding the rest of its line.
/// "" when it does not open.
std::string read_dos_text(const std::string& path);

/// The screen an advertisement leaves: cleared in light grey, one line
/// end, then the file through the ANSI interpreter.
Screen advertisement_screen(const std::string& path);
