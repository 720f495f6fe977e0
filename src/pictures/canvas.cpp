/*
 * Copies a screen's rows into a canvas, or replays an advertisement file on a private screen. In
 * the replay, the scroll callback and the final copy both append to the same row vector, so their
 * order is the picture's order.
 */
#include "pictures/canvas.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "base/text_reader.h"
#include "console/ansi.h"

namespace {

void keep_row(void* context, const Cell (&row)[kScreenCols]) {
    auto& rows = *static_cast<std::vector<CanvasRow>*>(context);
    CanvasRow& kept = rows.emplace_back();
    std::copy(std::begin(row), std::end(row), kept.begin());
}

// Blank in the colours a cleared screen has: nothing to show there.
bool row_is_empty(const CanvasRow& row) {
    // Foreground and blink bits don't count: a blank with attribute 0x0F is empty, one with 0x17
    // shows its background.
    return std::all_of(row.begin(), row.end(), [](const Cell& c) {
        return screen_cell_is_blank(c.ch) && (c.attr & 0x70) == 0;
    });
}

}  // namespace

Canvas canvas_of_screen(const Screen& screen) {
    Canvas canvas;
    for (const auto& row : screen.cells) {
        CanvasRow& kept = canvas.rows.emplace_back();
        std::copy(std::begin(row), std::end(row), kept.begin());
    }
    return canvas;
}

bool canvas_of_advertisement(const std::string& file, Canvas& canvas) {
    // Cleared before the open, so a reused canvas is empty on failure too.
    canvas.rows.clear();
    TextReader r{data_file_fopen(file.c_str())};
    if (!r.file) return false;
    // Large: a Screen is a few kilobytes.
    auto screen = std::make_unique<Screen>();
    screen_clear(*screen, 0x07);
    screen->scrolled = keep_row;
    screen->scrolled_context = &canvas.rows;
    AnsiInterpreter blank_line;
    ansi_write(blank_line, *screen, "\n");
    AnsiInterpreter text;
    for (std::string piece; text_read_piece(r, 1023, piece);) ansi_write(text, *screen, piece);
    std::fclose(r.file);
    // Must follow all writing: 42 rows drawn means 17 already kept by scrolling, then these 25.
    for (const auto& row : screen->cells) keep_row(&canvas.rows, row);
    while (!canvas.rows.empty() && row_is_empty(canvas.rows.back())) canvas.rows.pop_back();
    return true;
}
