/*
 * Feeds a table of terminal descriptions to colours_choose and compares the mode returned for each
 * with the expected one. Some rows set hints against each other, so the order of the rules is
 * tested too: CP437 and kAnsi both beat a truecolor COLORTERM. The hints are passed in directly,
 * so the result does not depend on the environment the test runs in.
 */
#include "console/colours.h"

#include <gtest/gtest.h>

namespace {

// How the colours are chosen, case by case.
TEST(Colours, ChosenFromWhatTheTerminalSays) {
    // Filled by position: swapping the two strings in ColourHints would still compile, but
    // "truecolor" would then be read as a terminal name.
    struct Row {
        const char* note;
        ColourHints hints;
        ColourMode want;
    } rows[] = {
        {"xterm: the PC's colours in the 256 palette",
         {ColoursChoice::kAuto, Charset::kUtf8, "xterm", ""},
         ColourMode::k256},
        {"an unknown name gets the 256 too",
         {ColoursChoice::kAuto, Charset::kUtf8, "", ""},
         ColourMode::k256},
        {"a telnet type in upper case",
         {ColoursChoice::kAuto, Charset::kUtf8, "XTERM-256COLOR", ""},
         ColourMode::k256},
        {"COLORTERM=truecolor",
         {ColoursChoice::kAuto, Charset::kUtf8, "xterm-256color", "truecolor"},
         ColourMode::kDirect},
        {"COLORTERM=24bit",
         {ColoursChoice::kAuto, Charset::kUtf8, "screen", "24bit"},
         ColourMode::kDirect},
        {"a -direct terminfo name",
         {ColoursChoice::kAuto, Charset::kUtf8, "xterm-direct", ""},
         ColourMode::kDirect},
        {"a terminal known for 24-bit",
         {ColoursChoice::kAuto, Charset::kUtf8, "XTERM-KITTY", ""},
         ColourMode::kDirect},
        {"the Linux console has the VGA's palette",
         {ColoursChoice::kAuto, Charset::kUtf8, "linux", ""},
         ColourMode::kSixteen},
        {"a VT100 knows no more",
         {ColoursChoice::kAuto, Charset::kUtf8, "VT100", ""},
         ColourMode::kSixteen},
        {"--colours=pc overrides the name",
         {ColoursChoice::kPc, Charset::kUtf8, "linux", ""},
         ColourMode::k256},
        {"--colours=ansi overrides COLORTERM",
         {ColoursChoice::kAnsi, Charset::kUtf8, "xterm", "truecolor"},
         ColourMode::kSixteen},
        {"a PC terminal program (CP437) has the PC's palette",
         {ColoursChoice::kAuto, Charset::kCp437, "xterm", "truecolor"},
         ColourMode::kSixteen},
        {"even with --colours=pc",
         {ColoursChoice::kPc, Charset::kCp437, "", ""},
         ColourMode::kSixteen},
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch; the note tells which row failed, as
    // all share this line.
    for (const Row& row : rows) EXPECT_EQ(colours_choose(row.hints), row.want) << row.note;
}

}  // namespace
