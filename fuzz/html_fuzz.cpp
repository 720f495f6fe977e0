// An advertisement on the web page, and a font file, over any bytes. The
// advertisement's markup holds nothing of the file's own: no control byte
// but the line ends, a '<' only in the spans the page makes (never nested,
// all closed), a '&' only in the entities it makes, and one line per row of
// the canvas. The font reader never reads outside the bytes or its glyphs.
#include <string>
#include <string_view>
#include <vector>

#include "pictures/html_export.h"
#include "pictures/psf_font.h"
#include "support.h"

namespace {

bool starts(std::string_view html, size_t at, std::string_view what) {
    return html.substr(at, what.size()) == what;
}

void check_markup(const std::string& html, size_t rows) {
    size_t lines = 0;
    bool in_span = false;
    for (size_t i = 0; i < html.size(); i++) {
        const uint8_t ch = static_cast<uint8_t>(html[i]);
        FUZZ_CHECK(ch >= 0x20 || ch == '\n', "a control byte on the page at " + std::to_string(i));
        FUZZ_CHECK(ch != 0x7f, "DEL on the page");
        // The page's own tags are stepped over whole: any '>' or '"' met
        // here came from the file.
        FUZZ_CHECK(ch != '>' && ch != '"', "a bare '>' or '\"' at " + std::to_string(i));
        if (ch == '\n') {
            FUZZ_CHECK(!in_span, "a span across rows");
            lines++;
        } else if (ch == '<') {
            if (starts(html, i, "<span class=\"")) {
                FUZZ_CHECK(!in_span, "a span inside a span");
                in_span = true;
                const size_t end = html.find("\">", i);
                FUZZ_CHECK(end != std::string::npos, "a span left open");
                for (size_t c = i + 13; c < end; c++)
                    FUZZ_CHECK(html[c] == ' ' || (html[c] >= '0' && html[c] <= '9') ||
                                   html[c] == 'f' || html[c] == 'b' || html[c] == 'k',
                               "a class not the page's own");
                i = end + 1;
            } else {
                FUZZ_CHECK(starts(html, i, "</span>") && in_span, "a '<' not the page's own");
                in_span = false;
                i += 6;
            }
        } else if (ch == '&') {
            FUZZ_CHECK(starts(html, i, "&amp;") || starts(html, i, "&lt;") ||
                           starts(html, i, "&gt;") || starts(html, i, "&quot;"),
                       "a '&' not the page's own");
        }
    }
    FUZZ_CHECK(lines == rows, "not one line per row");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = fuzz_scratch_dir() + "/file0000";
    fuzz_write_file(file, data, size);
    Canvas canvas;
    FUZZ_CHECK(canvas_of_advertisement(file, canvas), "the advertisement did not open");
    check_markup(html_export_canvas(canvas), canvas.rows.size());
    std::string streamed;
    FUZZ_CHECK(html_export_advertisement(file, streamed),
               "the advertisement did not open to stream");
    FUZZ_CHECK(
        streamed == "<pre class=\"advertisement\">" + html_export_canvas(canvas) + "</pre>\n",
        "streamed row by row, the page differs from the canvas's");

    PsfFont font;
    if (psf_parse(std::vector<uint8_t>(data, data + size), font).empty()) {
        FUZZ_CHECK(font.width > 0 && font.height > 0 && font.glyph_count > 0, "an empty font");
        const size_t glyph_bytes = static_cast<size_t>((font.width + 7) / 8) * font.height;
        FUZZ_CHECK(font.bitmaps.size() == glyph_bytes * font.glyph_count, "glyphs cut short");
        for (int ch = 0; ch < 256; ch++) {
            const uint8_t* glyph = psf_glyph_cp437(font, static_cast<uint8_t>(ch));
            FUZZ_CHECK(glyph >= font.bitmaps.data() &&
                           glyph + glyph_bytes <= font.bitmaps.data() + font.bitmaps.size(),
                       "a glyph outside the font");
        }
    }
    return 0;
}
