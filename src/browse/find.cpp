/*
 * Looks for a piece of text in the boards' names, letter case folded, and asks for that text on
 * row 25. find_prompt reads the line, falls back on the last search, and hands the text to
 * find_next, which tries the records behind the matches one by one. The result is a position in
 * the matches; moving the arrow is left to the caller.
 */
#include "browse/find.h"

#include "browse/list_state.h"
#include "console/console.h"
#include "console/palette.h"
#include "directory/directory_state.h"
#include "ui/line_editor.h"

namespace {

constexpr int kRow = 25;
constexpr std::string_view kPrompt = "Find: ";

// CP437's accented letters that come in both cases: (upper, lower).
constexpr uint8_t kCasePairs[][2] = {
    {0x80, 0x87},  // Ç ç
    {0x9A, 0x81},  // Ü ü
    {0x90, 0x82},  // É é
    {0x8E, 0x84},  // Ä ä
    {0x8F, 0x86},  // Å å
    {0x92, 0x91},  // Æ æ
    {0x99, 0x94},  // Ö ö
    {0xA5, 0xA4},  // Ñ ñ
};

void clear_row() {
    con_set_attr(pc_attr(kWhite, kBlue));
    con_goto(1, kRow);
    con_clear_eol();
}

// Reads the search text on row 25, with the editor's line editor. False
// when left with Esc.
bool read_text(std::string& text) {
    clear_row();
    con_set_color(kLightCyan);
    con_goto(1, kRow);
    con_write(kPrompt);
    con_set_color(kWhite);
    const std::optional<std::string> typed = con_read_line(static_cast<int>(kNameMax) + 1);
    if (!typed) return false;
    text = *typed;
    return true;
}

void show_no_match(const std::string& text) {
    clear_row();
    con_set_color(kLightRed);
    con_goto(1, kRow);
    con_write("No board's name contains \"");
    con_write_glyphs(text);
    con_write("\".");
}

}  // namespace

uint8_t find_fold(uint8_t ch) {
    if (ch >= 'A' && ch <= 'Z') return static_cast<uint8_t>(ch - 'A' + 'a');
    // Only the upper-case byte of a pair is looked for: 0x90 becomes 0x82, while 0x82 itself falls
    // through unchanged.
    for (const auto& pair : kCasePairs)
        if (ch == pair[0]) return pair[1];
    return ch;
}

bool find_name_contains(const std::string& name, const std::string& text) {
    if (text.size() > name.size()) return false;
    for (size_t at = 0; at + text.size() <= name.size(); at++) {
        size_t i = 0;
        while (i < text.size() && find_fold(static_cast<uint8_t>(name[at + i])) ==
                                      find_fold(static_cast<uint8_t>(text[i])))
            i++;
        if (i == text.size()) return true;
    }
    return false;
}

int find_next(const std::vector<int>& matches, int from, const std::string& text) {
    const int n = static_cast<int>(matches.size());
    for (int step = 1; step <= n; step++) {
        // With n = 10 and from = 7 the order is 8, 9, 0 and so on, 7 last. An empty list skips the
        // loop, so there is no modulo by zero.
        const int at = (from + step) % n;
        const BbsRecord& r = g_directory.directory.records[static_cast<size_t>(matches[at])];
        if (find_name_contains(record_name(r), text)) return at;
    }
    return -1;
}

int find_prompt(const std::vector<int>& matches, int from, bool& note_shown) {
    note_shown = false;
    std::string text;
    if (!read_text(text)) return -1;
    if (text.empty()) text = g_list.last_find;
    if (text.empty()) return -1;
    // Kept before the search runs, so a text that matched nothing can be repeated too; Esc has
    // returned by now and leaves the last search alone.
    g_list.last_find = text;
    const int at = find_next(matches, from, text);
    if (at < 0) {
        show_no_match(text);
        note_shown = true;
    }
    return at;
}
