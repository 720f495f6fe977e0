// The directory as a web page: its structure, escaping, and advertisements
// drawn cell for cell as the console shows them.
#include "pictures/html_export.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "directory/advertisement.h"
#include "fixtures.h"

namespace {

// Where `needle` stands in `page`, failing the test when it is missing.
size_t position(const std::string& page, const std::string& needle) {
    const size_t at = page.find(needle);
    EXPECT_NE(at, std::string::npos) << "the page lacks " << needle;
    return at;
}

// The inside of the first <pre> after `from`.
std::string advertisement_after(const std::string& page, size_t from) {
    const std::string open = "<pre class=\"advertisement\">";
    const size_t start = page.find(open, from);
    if (start == std::string::npos) return "<none>";
    const size_t end = page.find("</pre>", start);
    return page.substr(start + open.size(), end - start - open.size());
}

std::string export_page() {
    std::string page;
    EXPECT_EQ(html_export_page(page), "");
    return page;
}

TEST(HtmlExport, BoardsInOrderWithCategoriesAndEscapedNames) {
    ScratchDir dir;
    // Control bytes in a name are PC glyphs on the screen: a smiley for 1,
    // an arrow for ESC; markup characters are text.
    dir.write("init", init_count_bytes(3) + init_record_bytes("<b>Fish & \x01\x1b[31mChips", 1, 0) +
                          init_record_bytes("Plain", 0, 0) + init_record_bytes("Third", 2, 4));
    dir.write("select.0", "5\n2\nHeading\n--options--\n3\n1\nFiles & <shareware>\n4\n2\nChat\n");
    dir.write("select.1", "--options--\n--options--\n3\n4\nAmiga \"AGA\"\r\n");
    dir.write("file0000", "Hello");
    dir.write("file0002", "There");
    const std::string page = export_page();

    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
    EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
    position(page, "<meta charset=\"utf-8\">");
    // Self-contained: nothing to run, nothing fetched.
    for (const char* absent : {"<script", "src=", "url(", "@import", "http:", "https:"})
        EXPECT_EQ(page.find(absent), std::string::npos) << absent;
    // Links only within the page: the index's to each board.
    for (size_t at = page.find("href="); at != std::string::npos; at = page.find("href=", at + 1))
        EXPECT_EQ(page.compare(at, 7, "href=\"#"), 0) << page.substr(at, 30);
    position(page, "default-src 'none'");
    // No byte from a file reaches the page as markup or as a control.
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_EQ(page.find('\x1b'), std::string::npos);
    EXPECT_EQ(page.find('\x01'), std::string::npos);
    EXPECT_EQ(page.find('\r'), std::string::npos);

    const size_t first = position(page, "<h2>&lt;b&gt;Fish &amp; ☺←[31mChips</h2>");
    const size_t second = position(page, "<h2>Plain</h2>");
    const size_t third = position(page, "<h2>Third</h2>");
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    // Each board's id has the number its advertisement file has.
    EXPECT_LT(position(page, "<section class=\"board\" id=\"board-0\">\n<h2>"), first);
    position(page, "id=\"board-2\">\n<h2>Third</h2>");
    position(page, "<ul class=\"categories\"><li>Files &amp; &lt;shareware&gt;</li></ul>");
    position(page, "<ul class=\"categories\"><li>Chat</li><li>Amiga &quot;AGA&quot;</li></ul>");
    EXPECT_EQ(page.find("Heading"), std::string::npos) << "a page's free text is no category";

    // Board 2 lists under no category and has no advertisement.
    const std::string plain = page.substr(second, third - second);
    EXPECT_EQ(plain.find("categories"), std::string::npos);
    EXPECT_NE(plain.find("<p class=\"no-advertisement\">No advertisement.</p>"), std::string::npos);
    EXPECT_EQ(advertisement_after(page, first), "\nHello\n");
    EXPECT_EQ(advertisement_after(page, third), "\nThere\n");
}

// The page is the BBS's: titled and headed with its name, then an index
// that links to every board, in the list's order, before the boards.
TEST(HtmlExport, TitledWithTheBbsNameAndOpensWithAnIndex) {
    ScratchDir dir;
    dir.write("init", init_count_bytes(3) + init_record_bytes("Alpha & Co", 1, 0) +
                          init_record_bytes("<i>Beta", 0, 0) + init_record_bytes("Gamma", 2, 4));
    std::string page;
    ASSERT_EQ(html_export_page(page, "Harbor <Lights> \x84"), "");
    position(page, "<title>Harbor &lt;Lights&gt; ä</title>");
    position(page, "<h1>Harbor &lt;Lights&gt; ä</h1>");
    const size_t index = position(page, "<ul class=\"index\">");
    size_t at = index;
    const char* const names[] = {"Alpha &amp; Co", "&lt;i&gt;Beta", "Gamma"};
    for (int i = 0; i < 3; i++) {
        const std::string link =
            "<li><a href=\"#board-" + std::to_string(i) + "\">" + names[i] + "</a></li>";
        const size_t next = position(page, link);
        EXPECT_LT(at, next);
        at = next;
        position(page, "<section class=\"board\" id=\"board-" + std::to_string(i) + "\">");
    }
    EXPECT_LT(at, page.find("<section"));

    // Without a name, the program's own; with no boards, no index.
    dir.write("init", init_count_bytes(0));
    page.clear();
    ASSERT_EQ(html_export_page(page), "");
    position(page, "<title>Dialboard - BBS directory</title>");
    position(page, "<h1>Dialboard</h1>");
    EXPECT_EQ(page.find("class=\"index\""), std::string::npos);
}

TEST(HtmlExport, AdvertisementInPcColoursWithBlink) {
    ScratchDir dir;
    dir.write("init", init_count_bytes(1) + init_record_bytes("Art"));
    // Blue background, bright red (ANSI's red is the PC's 4), then ANSI's
    // yellow, which the PC shows as brown, blinking; then glyphs and markup.
    dir.write("file0000",
              "\x1b[44m  \x1b[1;31mX\x1b[0m\x1b[5;33mB\x1b[0m\r\n"
              "\x01\xdb<&>\x1b[7m!\x1b[0m   \r\n");
    const std::string page = export_page();
    EXPECT_EQ(
        advertisement_after(page, 0),
        "\n"
        "<span class=\"b1\">  </span><span class=\"f12 b1\">X</span><span class=\"f6 k\">B</span>\n"
        "☺█&lt;&amp;&gt;<span class=\"f0 b7\">!</span>\n");
    position(page, ".f12{color:#ff5555}");
    position(page, ".f6{color:#aa5500}");
    position(page, ".b1{background:#0000aa}");
    position(page, ".b7{background:#aaaaaa}");
    // Blinking only for readers who have not asked for less motion.
    position(page,
             "@media (prefers-reduced-motion:no-preference){.k{animation:blink 1.07s step-end "
             "infinite}}");
}

// A real artwork's SAUCE credits show beneath it, escaped; the card the
// program made shows none.
TEST(HtmlExport, ArtworkCreditsFromItsSauceRecord) {
    ScratchDir dir;
    dir.write("init", init_count_bytes(2) + init_record_bytes("Art") + init_record_bytes("Card"));
    Sauce credits;
    credits.title = "Caf\x82 <Nights>";
    credits.author = "Ink & Pen";
    credits.group = "Blocktronics";
    dir.write("file0000", "Art\r\n" + sauce_trailer(credits));
    dir.write("file0001", advertisement_make("Card", {{"address", "card.example.org"}}));
    const std::string page = export_page();
    EXPECT_NE(page.find("</pre>\n<p class=\"sauce\"><cite>Café &lt;Nights&gt;</cite> by Ink "
                        "&amp; Pen, Blocktronics</p>\n</section>"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("sauce\">", page.find("board-2")), std::string::npos);
    EXPECT_EQ(page.find("Dialboard</p>"), std::string::npos);
}

TEST(HtmlExport, TallAdvertisementIsDrawnWhole) {
    ScratchDir dir;
    std::string art;
    for (int i = 1; i <= 40; i++) art += "line " + std::to_string(i) + "\r\n";
    // After the scrolling, the cursor's home is the top of the screen the
    // caller sees, not the top of the text.
    art += "\x1b[HTOP";
    dir.write("file0000", art);
    Canvas canvas;
    ASSERT_TRUE(canvas_of_advertisement("file0000", canvas));
    auto text = [&](size_t row) {
        std::string s;
        for (const Cell& c : canvas.rows.at(row)) s += static_cast<char>(c.ch);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    };
    // A blank row, as the program starts on row 2, then the 40 lines; the
    // last 25 rows (the empty one under the text dropped) were the screen.
    ASSERT_EQ(canvas.rows.size(), 41u);
    EXPECT_EQ(text(0), "");
    EXPECT_EQ(text(1), "line 1");
    EXPECT_EQ(text(17), "TOPe 17");
    EXPECT_EQ(text(40), "line 40");
    EXPECT_FALSE(canvas_of_advertisement("file0001", canvas));
    EXPECT_TRUE(canvas.rows.empty());
}

TEST(HtmlExport, AnAdvertisementOfBlankLinesIsStreamedRowByRow) {
    ScratchDir dir;
    // Blank rows between text are kept, those at the end dropped, as on a
    // canvas; none of them is held longer than the screen.
    dir.write("file0000", std::string(5000, '\n') + "\x1b[1;31mmiddle" + std::string(5000, '\n'));
    std::string html;
    ASSERT_TRUE(html_export_advertisement("file0000", html));
    EXPECT_EQ(html, "<pre class=\"advertisement\">" + std::string(5001, '\n') +
                        "<span class=\"f12\">middle</span>\n</pre>\n");
    Canvas canvas;
    ASSERT_TRUE(canvas_of_advertisement("file0000", canvas));
    EXPECT_EQ(html, "<pre class=\"advertisement\">" + html_export_canvas(canvas) + "</pre>\n");
    dir.write("file0001", std::string(100, '\n'));
    html.clear();
    ASSERT_TRUE(html_export_advertisement("file0001", html));
    EXPECT_EQ(html, "<pre class=\"advertisement\"></pre>\n");
    EXPECT_FALSE(html_export_advertisement("file0002", html));
}

TEST(HtmlExport, WithoutInitThereIsNoPage) {
    ScratchDir dir;
    std::string page;
    EXPECT_NE(html_export_page(page), "");
    EXPECT_EQ(page, "");
}

}  // namespace

namespace {

// Once the folder has a status file, each board says what the probe found
// at its address, beneath its name, in the colour of the list's mark.
TEST(HtmlExport, EachBoardSaysWhatTheProbeFound) {
    using M = BoardMark;
    ScratchDir dir;
    fresh_program();
    fixture_probed({M::kAnswered, M::kFailing, M::kNotAnswering, M::kNeverTried, M::kAnswered});
    unlink("file0004");
    BoardStatus status;
    for (int i = 0; i < 3; i++) {
        const M marks[] = {M::kAnswered, M::kFailing, M::kNotAnswering};
        status.entries[fixture_board_key(i)] = fixture_status_entry(fixture_board_key(i), marks[i]);
    }
    status.entries[fixture_board_key(0)].software = "<Mystic> & \x01";
    dir.write(kBoardStatusName, board_status_format(status));
    const std::string page = export_page();
    const char* const lines[] = {
        "<h2>Board 000</h2>\n<p class=\"status answered\">Answered at the last try. Last answered "
        "<time datetime=\"2026-03-01T20:14:05Z\">2026-03-01 20:14 UTC</time>. Software: "
        "&lt;Mystic&gt; &amp; ☺.</p>\n<pre",
        "<h2>Board 001</h2>\n<p class=\"status failing\">No answer at the last try (timeout). Last "
        "answered <time datetime=\"2026-02-22T20:14:05Z\">2026-02-22 20:14 UTC</time>.</p>\n",
        "<h2>Board 002</h2>\n<p class=\"status not-answering\">Not answering (refused at the last "
        "try). Never answered.</p>\n",
        "<h2>Board 003</h2>\n<p class=\"status\">Not tried yet.</p>\n",
        "<h2>Board 004</h2>\n<p class=\"status\">Not tried yet.</p>\n<p "
        "class=\"no-advertisement\">",
    };
    for (const char* line : lines) position(page, line);
    position(page, ".answered{color:#55ff55}");
    position(page, ".not-answering{color:#ff5555}");

    // Before any probe, no board says anything of it.
    unlink(kBoardStatusName);
    EXPECT_EQ(export_page().find("class=\"status"), std::string::npos);
}

}  // namespace
