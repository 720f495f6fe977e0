#include "pictures/html_export.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "base/cp437.h"
#include "base/data_file.h"
#include "base/text_reader.h"
#include "console/ansi.h"
#include "directory/advertisement.h"
#include "directory/categories.h"
#include "directory/directory.h"
#include "directory/store.h"
#include "pictures/picture.h"

namespace {

constexpr uint8_t kPlainAttr = 0x07;

std::string hex_colour(uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb));
    return text;
}

std::string style_sheet() {
    std::string css =
        "body{background:#000;color:#aaa;font-family:monospace;margin:1em 2em}\n"
        "h1,h2{font-weight:normal;color:#ffff55}\n"
        "h2{margin:0 0 .3em}\n"
        ".index{margin:0 0 2.5em;padding:0;list-style:none;columns:20em}\n"
        ".index a{color:#55ffff}\n"
        ".board{margin:0 0 2.5em}\n"
        ".categories{margin:0 0 .6em;padding:0;list-style:none;color:#55ffff}\n"
        ".categories li{display:inline;margin-right:1.5em}\n"
        // What the probe found, in the colours of the list's marks.
        ".status{margin:0 0 .6em}\n"
        ".answered{color:#55ff55}\n.failing{color:#ffff55}\n.not-answering{color:#ff5555}\n"
        // The font's own line height: rows of one background meet, and the
        // row below never paints over a descender, whichever font is found.
        "pre.advertisement{display:inline-block;margin:0;padding:0;background:#000;color:#aaa;"
        "font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",monospace;font-size:16px;"
        "line-height:normal}\n";
    for (int c = 0; c < 16; c++)
        css += ".f" + std::to_string(c) + "{color:" + hex_colour(kPcRgb[c]) + "}\n";
    for (int c = 0; c < 8; c++)
        css += ".b" + std::to_string(c) + "{background:" + hex_colour(kPcRgb[c]) + "}\n";
    // Blinking text vanishes half of the time, as on the PC; not for
    // readers who asked for less motion.
    css +=
        "@keyframes blink{50%{color:transparent}}\n"
        "@media (prefers-reduced-motion:no-preference){.k{animation:blink 1.07s step-end "
        "infinite}}\n";
    return css;
}

std::string span_classes(uint8_t attr) {
    std::string classes;
    auto add = [&](const std::string& name) {
        if (!classes.empty()) classes += ' ';
        classes += name;
    };
    if ((attr & 0x0f) != 7) add("f" + std::to_string(attr & 0x0f));
    if (attr & 0x70) add("b" + std::to_string((attr >> 4) & 7));
    if (attr & 0x80) add("k");
    return classes;
}

// The options of both pages the board is listed under, read as the menu
// reads them (the SysOp tools' reader), their labels drawn as glyphs.
void categories_html(const BbsRecord& r, const Categories& options, std::string& out) {
    const uint32_t masks[2] = {r.attributes.page0_mask, r.attributes.page1_mask};
    std::string items;
    for (const PageFile& scan : options.pages) {
        for (const PageOption& o : scan.options)
            if (o.on_screen() && (o.mask & masks[o.page]))
                items += "<li>" + html_export_glyphs(o.label) + "</li>";
    }
    if (!items.empty()) out += "<ul class=\"categories\">" + items + "</ul>\n";
}

// One row of cells as a line of the <pre>.
void row_html(const Cell* row, std::string& html) {
    // Blanks in the page's own colours at the end of a row show as nothing.
    int end = kScreenCols;
    while (end > 0 && screen_cell_is_blank(row[end - 1].ch) && row[end - 1].attr == kPlainAttr)
        end--;
    for (int col = 0; col < end;) {
        const uint8_t attr = row[col].attr;
        std::string run;
        for (; col < end && row[col].attr == attr; col++) run += static_cast<char>(row[col].ch);
        const std::string classes = attr == kPlainAttr ? "" : span_classes(attr);
        if (classes.empty())
            html += html_export_glyphs(run);
        else
            html += "<span class=\"" + classes + "\">" + html_export_glyphs(run) + "</span>";
    }
    html += '\n';
}

// An advertisement drawn as the program shows it, turned into HTML row by
// row as rows scroll off the screen: only the screen is held, whatever the
// file's length. Rows with nothing to show are held back until something
// follows them, so that those at the end are dropped as on a canvas; they
// are held as runs of the same row, as a text's blank lines come.
struct AdvertisementHtml {
    std::string& out;
    std::vector<std::pair<std::string, size_t>> held;  // a row's markup, how many times
    bool any = false;

    void row(const Cell (&cells)[kScreenCols]) {
        const bool blank = std::all_of(std::begin(cells), std::end(cells), [](const Cell& c) {
            return screen_cell_is_blank(c.ch) && (c.attr & 0x70) == 0;
        });
        std::string html;
        row_html(cells, html);
        if (blank) {
            if (!held.empty() && held.back().first == html)
                held.back().second++;
            else
                held.emplace_back(std::move(html), 1);
            return;
        }
        if (!any) out += "<pre class=\"advertisement\">";
        any = true;
        for (const auto& [markup, times] : held)
            for (size_t i = 0; i < times; i++) out += markup;
        held.clear();
        out += html;
    }
};

// A real artwork's credits from its SAUCE record, beneath it; a card the
// program made says nothing the board's name has not.
void sauce_html(const std::string& file, std::string& out) {
    const AdvertisementInfo info = advertisement_info_of(file);
    if (!info.has_sauce || info.ours) return;
    const Sauce& s = info.sauce;
    if (s.title.empty() && s.author.empty() && s.group.empty()) return;
    out += "<p class=\"sauce\">";
    if (!s.title.empty()) out += "<cite>" + html_export_glyphs(s.title) + "</cite>";
    if (!s.author.empty()) out += (s.title.empty() ? "by " : " by ") + html_export_glyphs(s.author);
    if (!s.group.empty())
        out += (s.title.empty() && s.author.empty() ? "" : ", ") + html_export_glyphs(s.group);
    out += "</p>\n";
}

// The probe's last result that was a try, not a skip; "" for none.
std::string last_tried_result(const BoardStatusEntry& e) {
    for (auto it = e.results.rbegin(); it != e.results.rend(); ++it)
        if (*it != "skipped") return *it;
    return "";
}

// When `t` was, in a <time> a program can read.
std::string time_html(int64_t t) {
    const std::string iso = board_status_time(t);
    return "<time datetime=\"" + iso + "\">" + iso.substr(0, 10) + " " + iso.substr(11, 5) +
           " UTC</time>";
}

// What the probe found of the board at the address its advertisement
// gives (`e`, null for none): whether it answered at the last try, when it
// last answered and the software its banner named.
void status_html(const BoardStatusEntry* e, std::string& out) {
    const BoardMark mark = board_status_mark(e);
    if (mark == BoardMark::kNeverTried) {
        out += "<p class=\"status\">Not tried yet.</p>\n";
        return;
    }
    const std::string result = last_tried_result(*e);
    switch (mark) {
        case BoardMark::kAnswered:
            out += "<p class=\"status answered\">Answered at the last try.";
            break;
        case BoardMark::kFailing:
            out += "<p class=\"status failing\">No answer at the last try (" + result + ").";
            break;
        default:
            out +=
                "<p class=\"status not-answering\">Not answering (" + result + " at the last try).";
            break;
    }
    out += e->last_answered != 0 ? " Last answered " + time_html(e->last_answered) + "."
                                 : std::string(" Never answered.");
    if (!e->software.empty()) out += " Software: " + html_export_glyphs(e->software) + ".";
    out += "</p>\n";
}

// The probe's findings, when the directory has a status file.
struct PageStatus {
    bool probed = false;
    BoardStatus status;
};

void board_html(int record, const BbsRecord& r, const Categories& options,
                const AdvertisementPlaces& places, const PageStatus& probe, std::string& out) {
    // Numbered as the boards' files are: board-7 shows file0007.
    out += "<section class=\"board\" id=\"board-" + std::to_string(record) + "\">\n";
    out += "<h2>" + html_export_glyphs(record_name(r)) + "</h2>\n";
    categories_html(r, options, out);
    const std::string file = places.file(record);
    if (probe.probed)
        status_html(
            file.empty()
                ? nullptr
                : board_status_find(probe.status, advertisement_info_of(store_path(file)).contact),
            out);
    if (file.empty() || !html_export_advertisement(store_path(file), out))
        out += "<p class=\"no-advertisement\">No advertisement.</p>\n";
    else
        sauce_html(store_path(file), out);
    out += "</section>\n";
}

// The page of one version of the directory.
void page_html(const DirectorySnapshot& snap, const std::string& bbs_name, std::string& out) {
    const Directory& directory = snap.directory;
    const AdvertisementPlaces& places = snap.places;
    const Categories options = categories_load();
    // A damaged status file gives its whole lines; a FIFO in its place none.
    PageStatus probe;
    std::string problem;
    const BoardStatusRead read = store_read_status(probe.status, problem);
    probe.probed = read == BoardStatusRead::kOk || read == BoardStatusRead::kDamaged;

    // The BBS's own name, as its callers know it.
    const std::string title =
        bbs_name.empty() ? "Dialboard - BBS directory" : html_export_glyphs(bbs_name);
    const std::string heading = bbs_name.empty() ? "Dialboard" : html_export_glyphs(bbs_name);
    out +=
        "<!DOCTYPE html>\n"
        "<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "style-src 'unsafe-inline'\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>" +
        title + "</title>\n<style>\n" + style_sheet() + "</style>\n</head>\n<body>\n<h1>" +
        heading + "</h1>\n";
    const int count = static_cast<int>(directory.records.size());
    out += "<p class=\"count\">" + std::to_string(count) + (count == 1 ? " board" : " boards") +
           "</p>\n";
    if (count > 0) {
        out += "<nav>\n<ul class=\"index\">\n";
        for (int i = 0; i < count; i++)
            out += "<li><a href=\"#board-" + std::to_string(i) + "\">" +
                   html_export_glyphs(record_name(directory.records[i])) + "</a></li>\n";
        out += "</ul>\n</nav>\n";
    }
    for (int i = 0; i < count; i++)
        board_html(i, directory.records[i], options, places, probe, out);
    out += "</body>\n</html>\n";
}

}  // namespace

std::string html_export_glyphs(const std::string& bytes) {
    std::string html;
    for (const char byte : bytes) {
        const uint8_t ch = static_cast<uint8_t>(byte);
        switch (ch) {
            case '&': html += "&amp;"; break;
            case '<': html += "&lt;"; break;
            case '>': html += "&gt;"; break;
            case '"': html += "&quot;"; break;
            default: html += cp437_utf8(ch); break;
        }
    }
    return html;
}

std::string html_export_canvas(const Canvas& canvas) {
    std::string html;
    for (const CanvasRow& row : canvas.rows) row_html(row.data(), html);
    return html;
}

bool html_export_advertisement(const std::string& file, std::string& out) {
    TextReader r{data_file_fopen(file.c_str())};
    if (!r.file) return false;
    auto screen = std::make_unique<Screen>();  // a few kilobytes
    screen_clear(*screen, kPlainAttr);
    AdvertisementHtml html{out, {}, false};
    screen->scrolled = [](void* context, const Cell(&row)[kScreenCols]) {
        static_cast<AdvertisementHtml*>(context)->row(row);
    };
    screen->scrolled_context = &html;
    AnsiInterpreter blank_line;
    ansi_write(blank_line, *screen, "\n");
    AnsiInterpreter text;
    for (std::string piece; text_read_piece(r, 1023, piece);) ansi_write(text, *screen, piece);
    std::fclose(r.file);
    for (const auto& row : screen->cells) html.row(row);
    // An advertisement with nothing to show is still one, as on a canvas.
    out += html.any ? "</pre>\n" : "<pre class=\"advertisement\"></pre>\n";
    return true;
}

std::string html_export_page(std::string& out, const std::string& bbs_name) {
    // One version of the directory, its advertisements read under the lock
    // the store holds meanwhile.
    std::string problem;
    store_read([&](const DirectorySnapshot& snap) {
        if (snap.load.status == LoadStatus::kMissing)
            problem = snap.load.problem.empty() ? "init does not open" : snap.load.problem;
        else if (!snap.places.problem.empty())
            problem = snap.places.problem;
        else
            page_html(snap, bbs_name, out);
    });
    return problem;
}
