// Screens as pictures: the PSF font reader, PNG files, and cells drawn in
// the PC's colours.
#include "pictures/picture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures.h"

namespace {

const std::string kFont = std::string(DIALBOARD_SOURCE_DIR) + "/testdata/fonts/default8x16.psf.gz";

std::vector<uint8_t> bytes_of(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

std::string le32(uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

// A version 2 font of three 8x2 glyphs (rows 0x00 0x00, 0x01 0x01, 0xFF
// 0xFF) whose table puts the smiley (and the sequence a + accent, which
// alone names no character) on glyph 1, the full block and 'A' on glyph 2.
std::string tiny_psf2() {
    std::string font =
        "\x72\xb5\x4a\x86" + le32(0) + le32(32) + le32(1) + le32(3) + le32(2) + le32(2) + le32(8);
    font += std::string("\x00\x00\x01\x01\xff\xff", 6);
    font += "\xff";
    font +=
        "\xe2\x98\xba\xfe"
        "a\xcc\x81"
        "\xff";
    font +=
        "\xe2\x96\x88"
        "A\xff";
    return font;
}

TEST(PsfFont, ReadsTheVgaFontAndFindsGlyphsByUnicode) {
    PsfFont font;
    ASSERT_EQ(psf_load(kFont, font), "");
    EXPECT_EQ(font.width, 8);
    EXPECT_EQ(font.height, 16);
    EXPECT_EQ(font.glyph_count, 256);
    const uint8_t* block = psf_glyph_cp437(font, 0xdb);  // the full block
    EXPECT_TRUE(std::all_of(block, block + 16, [](uint8_t b) { return b == 0xff; }));
    const uint8_t* blank = psf_glyph_cp437(font, ' ');
    EXPECT_TRUE(std::all_of(blank, blank + 16, [](uint8_t b) { return b == 0; }));
    EXPECT_FALSE(std::equal(blank, blank + 16, psf_glyph_cp437(font, 1))) << "the smiley has ink";
}

TEST(PsfFont, Version2TableAndFallback) {
    PsfFont font;
    ASSERT_EQ(psf_parse(bytes_of(tiny_psf2()), font), "");
    EXPECT_EQ(font.glyph_count, 3);
    EXPECT_EQ(psf_glyph_cp437(font, 1)[0], 0x01);     // U+263A
    EXPECT_EQ(psf_glyph_cp437(font, 0xdb)[0], 0xff);  // U+2588
    EXPECT_EQ(psf_glyph_cp437(font, 'A')[0], 0xff);
    // A character the table lacks falls back to the glyph of its number,
    // and a number past the glyphs to glyph 0.
    EXPECT_EQ(psf_glyph_cp437(font, 2)[0], 0xff);
    EXPECT_EQ(psf_glyph_cp437(font, 'B')[0], 0x00);
    EXPECT_EQ(psf_glyph_cp437(font, 'a')[0], 0x00)
        << "a sequence's first character is not its glyph";
}

TEST(PsfFont, DamagedFontsAreRefused) {
    const std::string good = tiny_psf2();
    const struct {
        const char* note;
        std::string bytes;
    } rows[] = {
        {"empty", ""},
        {"not a font", "GIF89a and more bytes than a header needs......"},
        {"version 1 cut in its glyphs", std::string("\x36\x04\x00\x10", 4) + std::string(100, 0)},
        {"version 2 cut in its glyphs", good.substr(0, 34)},
        {"version 2 header only", good.substr(0, 31)},
        {"version 2 glyph size not its width and height",
         good.substr(0, 20) + le32(3) + good.substr(24)},
        {"version 2 header past the end", good.substr(0, 8) + le32(4096) + good.substr(12)},
        {"version 2 claiming millions of glyphs",
         good.substr(0, 16) + le32(50000000) + good.substr(20)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.note);
        PsfFont font;
        EXPECT_NE(psf_parse(bytes_of(r.bytes), font), "");
    }
    PsfFont font;
    EXPECT_NE(psf_load("/nonexistent/font.psf", font), "");
}

TEST(Picture, CellsInThePcColoursAndPngRoundTrip) {
    PsfFont font;
    ASSERT_EQ(psf_load(kFont, font), "");
    Canvas canvas;
    canvas.rows.resize(2);
    canvas.rows[0][0] = Cell{0xdb, 0x1e};  // a yellow block on blue
    canvas.rows[0][1] = Cell{' ', 0x6f};   // blank on brown
    canvas.rows[1][79] =
        Cell{0xdb, 0x9c};  // light red on blue, blinking: drawn in its visible phase
    const Image image = picture_of_canvas(canvas, font);
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 32);
    EXPECT_EQ(image.pixel(0, 0), 0xffff55u);
    EXPECT_EQ(image.pixel(7, 15), 0xffff55u);
    EXPECT_EQ(image.pixel(8, 0), 0xaa5500u);
    EXPECT_EQ(image.pixel(639, 31), 0xff5555u);
    EXPECT_EQ(image.pixel(20, 20), 0x000000u);

    ScratchDir dir;
    ASSERT_EQ(png_write("screen.png", image), "");
    Image back;
    ASSERT_EQ(png_read("screen.png", back), "");
    EXPECT_EQ(back.width, image.width);
    EXPECT_EQ(back.height, image.height);
    EXPECT_TRUE(back.rgb == image.rgb);

    dir.write("not.png", "\x89PNG\r\n\x1a\n but not one");
    EXPECT_NE(png_read("not.png", back), "");
    EXPECT_EQ(back.width, 0);
    EXPECT_NE(png_write("no-such-folder/screen.png", image), "");
    EXPECT_NE(png_write("empty.png", Image{}), "");
}

}  // namespace
