/*
 * Runs rendered screens through a model terminal and stops the process at the first mismatch, and
 * also supplies the scratch folder and file writing that targets need. For a pair of screens, one
 * renderer and one terminal live through two frames: the bytes of each frame are fed to the
 * terminal, which is then compared with the screen, and the same bytes are scanned for anything
 * outside the permitted output. Failures all end in an abort. The scratch folder's path is the
 * only state kept between calls; it is filled on first use and read again by the exit handler.
 */
#include "support.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "vt.h"

void fuzz_fail(std::string_view what) {
    // The precision bounds the print, since a string_view need not end in a NUL.
    std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
    // abort runs no atexit handlers, so a scratch folder made earlier stays on disk after a
    // failure.
    std::abort();
}

namespace {

// Empty until the folder exists; both the reuse of the folder and its removal depend on that.
std::string g_scratch;

void remove_scratch() {
    // With an error_code, a failed removal is dropped instead of throwing during exit.
    std::error_code ignored;
    if (!g_scratch.empty()) std::filesystem::remove_all(g_scratch, ignored);
}

// The bytes a frame may hold besides glyphs: the sequences the renderer
// uses (the cursor hidden and shown among them) and the few controls that
// move the cursor or ring the bell. Returns "" or what is wrong.
std::string stray_bytes(const std::string& out, Charset charset) {
    for (size_t i = 0; i < out.size(); i++) {
        const auto b = static_cast<uint8_t>(out[i]);
        if (b == 0x1B) {
            if (i + 1 >= out.size() || out[i + 1] != '[') return "ESC without [";
            const std::string_view rest = std::string_view(out).substr(i + 2, 4);
            if (rest == "?25l" || rest == "?25h") {
                // Five here and one from the loop step over the six bytes of ESC [ ? 2 5 l.
                i += 5;
                continue;
            }
            // Skips the digits and semicolons to the final byte: for ESC [ 1 ; 3 1 m starting at
            // 0, j goes from 2 to 6, and the scan resumes at 7.
            size_t j = i + 2;
            while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) j++;
            if (j >= out.size() ||
                std::string_view("HABCDJKm").find(out[j]) == std::string_view::npos)
                return "a sequence the renderer does not use at byte " + std::to_string(i);
            i = j;
        } else if (b == '\r' || b == '\n' || b == '\b' || b == '\a') {
            continue;
        } else if (b < 0x20 || b == 0x7F) {
            // CP437 clients show most controls as glyphs; the few that act
            // on them never go out (render_cp437_byte).
            if (charset == Charset::kUtf8 || render_cp437_byte(b) != b)
                return "control byte " + std::to_string(b) + " at byte " + std::to_string(i);
        } else if (charset == Charset::kCp437 && b == 0xFF) {
            return "telnet's IAC at byte " + std::to_string(i);
        } else if (charset == Charset::kUtf8 && (b == 0xC0 || b == 0xC1 || b >= 0xF0)) {
            // Every CP437 glyph is in the Basic Multilingual Plane.
            return "byte " + std::to_string(b) + " in UTF-8 output at byte " + std::to_string(i);
        }
    }
    return "";
}

void check_terminal(const VtTerminal& vt, const Screen& want, const std::string& out,
                    Charset charset, const char* frame) {
    const std::string mode = charset == Charset::kUtf8 ? "UTF-8 " : "CP437 ";
    const std::string diff = vt_compare(vt, want);
    FUZZ_CHECK(diff.empty(), mode + frame + " frame: " + diff);
    FUZZ_CHECK(vt.default_colour_cells == 0, mode + frame + " frame left cells in default colours");
    FUZZ_CHECK(vt.foreign_colours == 0, mode + frame + " frame: a colour none of the PC's");
    FUZZ_CHECK(vt.not_ansi_bbs.empty(),
               mode + frame + " frame: " + (vt.not_ansi_bbs.empty() ? "" : vt.not_ansi_bbs[0]));
    FUZZ_CHECK(vt.scrolls == 0, mode + frame + " frame scrolled the terminal");
    const std::string stray = stray_bytes(out, charset);
    FUZZ_CHECK(stray.empty(), mode + frame + " frame: " + stray);
}

}  // namespace

const std::string& fuzz_scratch_dir() {
    if (!g_scratch.empty()) return g_scratch;
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp overwrites the six X's in place, so the template has to be a writable string; an
    // unset or empty TMPDIR gives /tmp.
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/dialboard-fuzz.XXXXXX";
    FUZZ_CHECK(mkdtemp(tmpl.data()) != nullptr, "cannot make a scratch folder in " + tmpl);
    g_scratch = tmpl;
    // Reached once per process, because later calls return early above.
    std::atexit(remove_scratch);
    return g_scratch;
}

void fuzz_write_file(const std::string& path, const uint8_t* data, size_t size) {
    // O_TRUNC keeps the tail of a longer earlier input out of this one.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    FUZZ_CHECK(fd >= 0, "cannot write " + path);
    // A write may take only part of the bytes, so the rest is offered again; with size 0 the file
    // is left empty and `data` is never read.
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        FUZZ_CHECK(n > 0, "cannot write " + path);
        data += n;
        size -= static_cast<size_t>(n);
    }
    close(fd);
}

void fuzz_check_cursor(const Screen& s, std::string_view where) {
    FUZZ_CHECK(s.x >= 0 && s.x < kScreenCols && s.y >= 0 && s.y < kScreenRows,
               std::string(where) + ": cursor at (" + std::to_string(s.x) + "," +
                   std::to_string(s.y) + ")");
}

namespace {

void check_renders(const Screen& shown, const Screen& next, Charset charset, ColourMode colours) {
    Renderer r;
    r.charset = charset;
    r.colours = colours;
    // As con_start sets it: a tty in UTF-8, a door in CP437.
    r.line_feed_moves_down = charset == Charset::kUtf8;
    VtTerminal vt;
    vt.charset = charset;

    // A copy is rendered, leaving `shown` untouched as the expected picture.
    Screen first = shown;
    std::string out;
    render_frame(r, first, out);
    vt_feed(vt, out);
    check_terminal(vt, shown, out, charset, "full");
    // At most three bells are expected however many are pending: 5 on the screen must ring 3.
    FUZZ_CHECK(vt.bells == std::min(shown.bells, 3), "bells of the full frame");

    Screen second = next;
    // The terminal keeps the first frame's picture, so it must get only the new bytes; with the
    // old ones left in, the first frame would be replayed.
    out.clear();
    render_frame(r, second, out);
    vt_feed(vt, out);
    check_terminal(vt, next, out, charset, "incremental");
    FUZZ_CHECK(vt.cursor_shown == next.cursor_shown, "the cursor is not shown or hidden as meant");
    FUZZ_CHECK(!next.cursor_shown || (vt.x == next.x && vt.y == next.y),
               "the terminal's cursor is not the screen's");
}

}  // namespace

void fuzz_check_renders(const Screen& shown, const Screen& next, Charset charset) {
    if (charset == Charset::kCp437) {
        check_renders(shown, next, charset, ColourMode::kSixteen);
        return;
    }
    for (ColourMode colours : {ColourMode::kSixteen, ColourMode::k256, ColourMode::kDirect})
        check_renders(shown, next, charset, colours);
}
