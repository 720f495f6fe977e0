// The text path over any bytes: the screen comes out the same however the
// bytes are split between writes, the cursor and the saved cursor stay on
// the screen, and what show_text_file makes of a file reaches a terminal
// as it is.
#include <cstring>
#include <string>

#include "console/ansi.h"
#include "console/console.h"
#include "console/console_state.h"
#include "support.h"
#include "ui/text_file.h"

namespace {

bool same_screen(const Screen& a, const Screen& b) {
    return std::memcmp(a.cells, b.cells, sizeof a.cells) == 0 && a.x == b.x && a.y == b.y &&
           a.bells == b.bells;
}

void check_path(const AnsiInterpreter& p, const Screen& s) {
    fuzz_check_cursor(s, "ansi_write");
    FUZZ_CHECK(
        p.saved_x >= 0 && p.saved_x < kScreenCols && p.saved_y >= 0 && p.saved_y < kScreenRows,
        "the saved cursor is off the screen");
    FUZZ_CHECK(p.fg < 16 && p.bg < 8, "a colour out of range");
    FUZZ_CHECK(p.param_count >= 0 && p.param_count <= AnsiInterpreter::kMaxParams + 1,
               "parameter count out of range");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    AnsiInterpreter whole_path;
    Screen whole;
    ansi_write(whole_path, whole, bytes);
    check_path(whole_path, whole);

    // Cut where the bytes themselves say, so that the fuzzer steers it.
    const size_t cut = size == 0 ? 0 : (data[0] * 251u + data[size - 1]) % (size + 1);
    AnsiInterpreter split_path;
    Screen split;
    ansi_write(split_path, split, bytes.substr(0, cut));
    check_path(split_path, split);
    ansi_write(split_path, split, bytes.substr(cut));
    FUZZ_CHECK(same_screen(whole, split), "cut at " + std::to_string(cut) + ": another screen");
    FUZZ_CHECK(whole_path.attr == split_path.attr, "cut: another attribute");

    AnsiInterpreter byte_path;
    Screen one_by_one;
    for (size_t i = 0; i < size; i++) {
        ansi_write(byte_path, one_by_one, bytes.substr(i, 1));
        check_path(byte_path, one_by_one);
    }
    FUZZ_CHECK(same_screen(whole, one_by_one), "a byte at a time: another screen");
    FUZZ_CHECK(whole_path.attr == byte_path.attr, "a byte at a time: another attribute");

    // As an advertisement: the file through show_text_file's lines.
    const std::string file = fuzz_scratch_dir() + "/file0000";
    fuzz_write_file(file, data, size);
    g_console = Console{};  // a fresh screen model; the file is drawn, never sent
    con_set_attr(0x07);
    con_clear();
    const Screen before = g_console.screen;
    con_ansi_begin();
    con_ansi_write("\n");
    FUZZ_CHECK(show_text_file(file.c_str()), "the advertisement did not open");
    fuzz_check_cursor(g_console.screen, "show_text_file");

    // Without zero bytes the file reads as one write of its text up to the
    // first Ctrl+Z, CRs dropped: lines of any length make no difference.
    std::string text(bytes.substr(0, bytes.find('\x1a')));
    if (text.find('\0') == std::string::npos) {
        std::erase(text, '\r');
        AnsiInterpreter p;
        Screen s = before;
        ansi_write(p, s, "\n" + text);
        FUZZ_CHECK(same_screen(s, g_console.screen), "show_text_file: another screen");
    }
    fuzz_check_renders(before, g_console.screen, cut % 2 ? Charset::kCp437 : Charset::kUtf8);
    return 0;
}
