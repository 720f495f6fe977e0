#include "pictures/html_export.h"

#include <cstdio>
#include <vector>

#include "base/cp437.h"
#include "directory/categories.h"
#include "directory/directory.h"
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
        ".board{margin:0 0 2.5em}\n"
        ".categories{margin:0 0 .6em;padding:0;list-style:none;color:#55ffff}\n"
        ".categories li{display:inline;margin-right:1.5em}\n"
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

void board_html(int record, const BbsRecord& r, const Categories& options, std::string& out) {
    // Numbered as the boards' files are: board-7 shows file0007.
    out += "<section class=\"board\" id=\"board-" + std::to_string(record) + "\">\n";
    out += "<h2>" + html_export_glyphs(record_name(r)) + "</h2>\n";
    categories_html(r, options, out);
    Canvas canvas;
    if (advertisement_canvas(advertisement_file(record), canvas))
        out += "<pre class=\"advertisement\">" + html_export_canvas(canvas) + "</pre>\n";
    else
        out += "<p class=\"no-advertisement\">No advertisement.</p>\n";
    out += "</section>\n";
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
    for (const CanvasRow& row : canvas.rows) {
        // Blanks in the page's own colours at the end of a row show as nothing.
        int end = kScreenCols;
        while (end > 0 && cell_is_blank(row[end - 1].ch) && row[end - 1].attr == kPlainAttr) end--;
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
    return html;
}

std::string html_export_page(std::string& out) {
    Directory directory;
    const DirectoryLoad load = directory_read("init", directory);
    if (load.status == LoadStatus::kMissing)
        return load.problem.empty() ? "init does not open" : load.problem;
    const Categories options = categories_load();

    out +=
        "<!DOCTYPE html>\n"
        "<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "style-src 'unsafe-inline'\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Dialboard - BBS directory</title>\n<style>\n" +
        style_sheet() + "</style>\n</head>\n<body>\n<h1>Dialboard</h1>\n";
    const int count = static_cast<int>(directory.records.size());
    out += "<p class=\"count\">" + std::to_string(count) + (count == 1 ? " board" : " boards") +
           "</p>\n";
    for (int i = 0; i < count; i++) board_html(i, directory.records[i], options, out);
    out += "</body>\n</html>\n";
    return "";
}
