#include "selection/page_file.h"

#include <climits>
#include <cstdio>
#include <optional>
#include <string>

#include "console/console.h"
#include "directory/program.h"
#include "ui/draw.h"
#include "ui/text_file.h"

namespace {

// A piece holds at most 38 characters, its line end included: a line of
// 38 characters or more before its line end is read as several lines.
constexpr size_t kPieceMax = 38;

constexpr std::string_view kMarker = "--options--";

enum class Section { kLayout, kLeft, kRight };

// A page file being read. The last piece read stays in `line`: reading
// past the end leaves it as it is, so a line missing at the end of the file
// is the last one read, again.
struct PageReader {
    TextReader text;
    std::string line;
};

// Reads the next piece into r.line. Returns false, r.line untouched, when
// nothing is left.
bool page_read(PageReader& r) {
    return text_read_piece(r.text, kPieceMax, r.line);
}

// Reads the next line of an entry: the next piece, or the last one again
// when the file has ended.
const std::string& page_next_line(PageReader& r) {
    page_read(r);
    return r.line;
}

// A column or row line: blanks, an optional sign, then decimal digits up
// to the first other character; no digits is 0. Empty when the number does
// not fit an int.
std::optional<int> parse_number(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || (line[i] >= 9 && line[i] <= 13))) i++;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    long long value = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; i++) {
        value = value * 10 + (line[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

bool is_marker(const std::string& line) {
    return line.compare(0, kMarker.size(), kMarker) == 0;
}

Section next_section(Section s) {
    return s == Section::kLayout ? Section::kLeft : Section::kRight;
}

// Free text at (column, row). A position off the screen leaves the cursor
// where it stands, and the text is written there.
void draw_layout_entry(PageReader& r) {
    const std::optional<int> column = parse_number(r.line);
    const std::optional<int> row = parse_number(page_next_line(r));
    const std::string& text = page_next_line(r);
    if (!column || !row) return;
    con_goto(*column, *row);
    con_write(text);
}

// An option in `column` (0 left, 1 right): stored and drawn, with its tick
// when the Selection already holds it. A row off the screen is skipped.
void draw_option_entry(PageReader& r, int column, int page, OptionTable& table) {
    const std::optional<int> row = parse_number(r.line);
    const uint32_t mask = parse_mask(page_next_line(r));
    const std::string& label = page_next_line(r);
    if (!row || *row < 1 || *row > 25) return;
    table.mask[*row][column] = mask;
    con_set_color(kYellow);
    con_goto(arrow_column(column) + 3, *row);
    con_write(label);
    if (option_selected(column, *row, page, table)) put_arrow(column, *row, kLightRed);
    con_set_color(kLightCyan);
}

void draw_footer(int page) {
    std::string pages = page == 0 ? "PG DN - Next Page" : "PG UP - Previous Page";
    pages.resize(70, ' ');  // so that both lines start in column 6
    put_centered(23, pages);
    put_centered(24, "SPACE - Toggle Selection    RETURN - Exit    ESC - Select All and Exit");
}

}  // namespace

int load_selection_page(int page, OptionTable& table) {
    con_set_attr(pc_attr(kWhite, kBrown));
    con_clear();
    table = OptionTable{};
    put_centered(2, "Dialboard - Selection Menu");
    con_set_color(kLightCyan);

    const std::string name = "select." + std::to_string(page);
    PageReader r;
    r.text.file = data_file_fopen(name.c_str());
    if (!r.text.file) {
        show_missing_file();
        put_centered(10, "Press any key to return to main menu.");
        con_wait_key();
        return -1;
    }
    Section section = Section::kLayout;
    while (page_read(r)) {
        if (is_marker(r.line))
            section = next_section(section);
        else if (section == Section::kLayout)
            draw_layout_entry(r);
        else
            draw_option_entry(r, section == Section::kLeft ? 0 : 1, page, table);
    }
    std::fclose(r.text.file);
    draw_footer(page);
    return 0;
}

bool option_selected(int column, int row, int page, const OptionTable& table) {
    if (column < 0 || column > 1 || row < 1 || row > 25) return false;
    const uint32_t option = table.mask[row][column];
    if (page == 0) return (option & g_program.selection.page0_mask) != 0;
    if (page == 1) return (option & g_program.selection.page1_mask) != 0;
    return false;
}

bool read_page_options(int page, std::vector<PageOption>& options) {
    options.clear();
    const std::string name = "select." + std::to_string(page);
    PageReader r;
    r.text.file = data_file_fopen(name.c_str());
    if (!r.text.file) return false;
    Section section = Section::kLayout;
    while (page_read(r)) {
        if (is_marker(r.line)) {
            section = next_section(section);
            continue;
        }
        PageOption option;
        const std::optional<int> row = parse_number(r.line);
        if (section == Section::kLayout) {
            page_next_line(r);  // the row; the column came first
            page_next_line(r);  // the text
            continue;
        }
        option.mask = parse_mask(page_next_line(r));
        option.label = page_next_line(r);
        if (!row || *row < 1 || *row > 25) continue;
        option.row = *row;
        option.column = section == Section::kLeft ? 0 : 1;
        options.push_back(std::move(option));
    }
    std::fclose(r.text.file);
    return true;
}

uint32_t parse_mask(std::string_view line) {
    uint32_t value = 0;  // unsigned arithmetic keeps it modulo 2^32
    for (size_t i = 0; i < line.size() && line[i] >= '0' && line[i] <= '9'; i++)
        value = value * 10 + static_cast<uint32_t>(line[i] - '0');
    return value;
}
