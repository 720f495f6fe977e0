/*
 * Turns a text canvas into an RGB image by walking its cells, then the pixels of each cell's
 * glyph, storing the foreground or background colour for each.
 */
#include "pictures/picture.h"

namespace {

void put_rgb(Image& image, int x, int y, uint32_t rgb) {
    // Widening y first makes the whole offset size_t arithmetic, so a tall image cannot overflow
    // int.
    uint8_t* p = image.rgb.data() + (static_cast<size_t>(y) * image.width + x) * 3;
    p[0] = static_cast<uint8_t>(rgb >> 16);
    p[1] = static_cast<uint8_t>(rgb >> 8);
    p[2] = static_cast<uint8_t>(rgb);
}

}  // namespace

Image picture_of_canvas(const Canvas& canvas, const PsfFont& font) {
    Image image;
    image.width = kScreenCols * font.width;
    image.height = static_cast<int>(canvas.rows.size()) * font.height;
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    const int row_bytes = (font.width + 7) / 8;
    for (size_t row = 0; row < canvas.rows.size(); row++) {
        for (int col = 0; col < kScreenCols; col++) {
            const Cell& cell = canvas.rows[row][col];
            const uint32_t fg = kPcRgb[cell.attr & 0x0f];
            // The mask drops bit 7, the blink flag: attribute 0x9c gives colour 12 on background
            // 1.
            const uint32_t bg = kPcRgb[(cell.attr >> 4) & 0x07];
            const uint8_t* glyph = psf_glyph_cp437(font, cell.ch);
            for (int gy = 0; gy < font.height; gy++) {
                for (int gx = 0; gx < font.width; gx++) {
                    // Glyph rows are padded to whole bytes: in a 10-pixel-wide font, gx 9 tests
                    // mask 0x40 of the row's second byte.
                    const bool ink = glyph[gy * row_bytes + gx / 8] & (0x80 >> (gx % 8));
                    put_rgb(image, col * font.width + gx, static_cast<int>(row) * font.height + gy,
                            ink ? fg : bg);
                }
            }
        }
    }
    return image;
}
