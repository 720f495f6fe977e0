// Bytes per screen change, the renderer against ncurses, on the same
// screens in the same colours.
//
// The screens are the program's own: a visit to a copy of the sample run
// headless (introduction, the list and its arrow and pages, an
// advertisement, the selection menu with ticks and its second page, the
// find prompt, the goodbye), each screen taken as the program waits for
// its next key. Both then draw that sequence for an xterm-256color
// terminal in UTF-8, the sixteen PC colours as the 256-colour palette's
// entries the renderer sends (kPcXterm256): the renderer in its 256-colour
// mode, ncurses (ncursesw, newterm on a file, one color pair per
// attribute, no typeahead check, the cursor left alone while hidden, a
// refresh after each screen). The first paint holds each
// one's start-up bytes and is counted apart; the figure that matters is
// the bytes of the changes from one screen to the next.
//
//   ncurses_bench
#include <curses.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "console/palette.h"
#include "console/render.h"
#include "fixtures.h"
#include "shell/main_loop.h"

namespace {

// The keys of the visit, as the terminal sends them (a lone Esc as ESC NUL,
// taken at once).
const std::vector<std::string> kVisit = {
    " ",                                                            // past the introduction
    "\x1b[B",  "\x1b[B", "\x1b[B",  "\x1b[C",                       // the arrow
    "\x1b[6~", "\x1b[B", "\x1b[5~",                                 // a page on, and back
    "\r",      " ",                                                 // an advertisement, and back
    "s",       "\x1b[B", "\x1b[B",  " ",      "\x1b[B", " ",        // the menu: two ticks
    "\x1b[C",  " ",      "\x1b[6~", "\x1b[B", " ",                  // the other column, page 2
    "\r",                                                           // back to the list
    "/",       "M",      "o",       "d",      "e",      "m", "\r",  // the find prompt
    "\x1b[B",  "\x1b[B", "\x1b",                                    // the arrow, and goodbye
};

struct Visit {
    std::vector<Screen> shots;
    size_t next = 0;
};

Visit g_visit;

// At each key wait: the screen as it stands, then the next key.
void take_shot() {
    if (!typeahead_empty(g_console.input)) return;
    g_visit.shots.push_back(g_console.screen);
    if (g_visit.next < kVisit.size()) {
        const std::string& key = kVisit[g_visit.next++];
        push_bytes(key == "\x1b" ? std::string("\x1b", 2) : key, g_visit.next == kVisit.size());
    }
}

std::vector<Screen> visit_screens() {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("dialboard-ncurses-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::copy(DIALBOARD_SOURCE_DIR "/sample", dir,
                          std::filesystem::copy_options::recursive);
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    fresh_program();
    con_set_wait_hook(take_shot);
    g_console.linger_ms = 0;
    run_until_exit(main_loop);
    g_visit.shots.push_back(g_console.screen);  // the goodbye
    std::filesystem::current_path(was);
    std::filesystem::remove_all(dir);
    return g_visit.shots;
}

// Bytes the renderer sends for each screen, the first paint first.
std::vector<size_t> ours(const std::vector<Screen>& screens) {
    Renderer r;
    r.charset = Charset::kUtf8;
    r.colours = ColourMode::k256;
    std::vector<size_t> sizes;
    for (Screen s : screens) {
        std::string out;
        render_frame(r, s, out);
        sizes.push_back(out.size());
    }
    return sizes;
}

// The same with ncurses, writing to a file.
std::vector<size_t> theirs(const std::vector<Screen>& screens) {
    // The terminal description says 24 rows; the screens have 25.
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    std::FILE* out = std::tmpfile();
    std::FILE* in = std::fopen("/dev/null", "r");
    SCREEN* term = newterm("xterm-256color", out, in);
    if (!term || LINES != kScreenRows || COLS != kScreenCols) {
        std::fprintf(stderr, "ncurses_bench: no xterm-256color terminal of 80 x 25\n");
        std::exit(1);
    }
    set_term(term);
    start_color();
    noecho();
    // Never hold output back for input pending (/dev/null always reads).
    typeahead(-1);
    // A color pair per foreground and background, in the renderer's colours.
    for (int fg = 0; fg < 16; fg++)
        for (int bg = 0; bg < 8; bg++)
            init_pair(static_cast<short>(1 + fg + 16 * bg), kPcXterm256[fg], kPcXterm256[bg]);
    std::vector<size_t> sizes;
    long at = 0;
    for (const Screen& s : screens) {
        for (int y = 0; y < kScreenRows; y++) {
            for (int x = 0; x < kScreenCols; x++) {
                const Cell c = s.cells[y][x];
                wchar_t text[2] = {0, 0};
                std::mbtowc(&text[0], cp437_utf8(c.ch), 4);
                cchar_t cell;
                const short pair =
                    static_cast<short>(1 + (c.attr & 0x0F) + 16 * ((c.attr >> 4) & 7));
                setcchar(&cell, text, (c.attr & 0x80) ? A_BLINK : A_NORMAL, pair, nullptr);
                mvadd_wch(y, x, &cell);  // the last cell leaves an error, and the cell drawn
            }
        }
        // A hidden cursor is left where the drawing ends, as the renderer
        // leaves it.
        curs_set(s.cursor_shown ? 1 : 0);
        leaveok(stdscr, s.cursor_shown ? FALSE : TRUE);
        move(s.y, s.x);
        refresh();
        std::fflush(out);
        const long now = std::ftell(out);
        sizes.push_back(static_cast<size_t>(now - at));
        at = now;
    }
    endwin();
    delscreen(term);
    std::fclose(in);
    std::fclose(out);
    return sizes;
}

size_t sum_after_first(const std::vector<size_t>& sizes) {
    size_t total = 0;
    for (size_t i = 1; i < sizes.size(); i++) total += sizes[i];
    return total;
}

}  // namespace

int main() {
    std::setlocale(LC_ALL, "C.UTF-8");
    const std::vector<Screen> screens = visit_screens();
    const std::vector<size_t> a = ours(screens), b = theirs(screens);
    const size_t changes = screens.size() - 1;
    const size_t a_total = sum_after_first(a), b_total = sum_after_first(b);
    std::printf("%zu screens of a visit, xterm-256color, UTF-8, PC colours as 256-colour SGR\n",
                screens.size());
    std::printf("%-10s first paint %5zu bytes  changes %6zu bytes (%.0f per change)\n", "renderer",
                a[0], a_total, static_cast<double>(a_total) / static_cast<double>(changes));
    std::printf("%-10s first paint %5zu bytes  changes %6zu bytes (%.0f per change)\n", "ncurses",
                b[0], b_total, static_cast<double>(b_total) / static_cast<double>(changes));
    std::printf("renderer / ncurses: changes %.2f x, first paint %.2f x\n",
                static_cast<double>(a_total) / static_cast<double>(b_total),
                static_cast<double>(a[0]) / static_cast<double>(b[0]));
    std::printf("%-6s %9s %9s\n", "screen", "renderer", "ncurses");
    for (size_t i = 0; i < screens.size(); i++) std::printf("%6zu %9zu %9zu\n", i, a[i], b[i]);
    return 0;
}
