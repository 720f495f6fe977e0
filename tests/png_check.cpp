// Checks colours in a PNG picture (a browser's screenshot) for the
// end-to-end tests:
//
//   png_check FILE solid RRGGBB W H    a block of that exact colour: its
//                                      pixels span at least W x H and fill
//                                      nine tenths of the box they span
//   png_check FILE inside RRGGBB RRGGBB  the first colour's pixels lie within
//                                      the box the second colour's span
//   png_check FILE tall RRGGBB RRGGBB  the first colour's pixels span as many
//                                      rows as the second's: the same glyph
//                                      drawn twice, once with something below
//                                      it, is not cut short
//
// Several checks may follow one FILE. Exit status 0 when all hold, 1 with
// a line on standard error for the first that fails, 2 for bad usage.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pictures/png.h"

namespace {

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    long pixels = 0;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

Box colour_box(const Image& image, uint32_t rgb) {
    Box b;
    for (int y = 0; y < image.height; y++) {
        for (int x = 0; x < image.width; x++) {
            if (image.pixel(x, y) != rgb) continue;
            b.pixels++;
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
            b.top = std::min(b.top, y);
            b.bottom = std::max(b.bottom, y);
        }
    }
    return b;
}

bool parse_rgb(const char* text, uint32_t& rgb) {
    char* end = nullptr;
    rgb = static_cast<uint32_t>(std::strtoul(text, &end, 16));
    return std::string(text).size() == 6 && *end == 0;
}

int usage() {
    std::fputs(
        "usage: png_check FILE (solid RRGGBB W H | inside RRGGBB RRGGBB | tall RRGGBB "
        "RRGGBB)...\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) return usage();
    Image image;
    if (const std::string error = png_read(argv[1], image); !error.empty()) {
        std::fprintf(stderr, "png_check: %s\n", error.c_str());
        return 1;
    }
    for (int i = 2; i < argc;) {
        const std::string check = argv[i];
        uint32_t a = 0, b = 0;
        if (check == "solid" && i + 3 < argc && parse_rgb(argv[i + 1], a)) {
            const int w = std::atoi(argv[i + 2]), h = std::atoi(argv[i + 3]);
            const Box box = colour_box(image, a);
            if (box.pixels == 0 || box.width() < w || box.height() < h ||
                box.pixels * 10 < 9L * box.width() * box.height()) {
                std::fprintf(
                    stderr, "png_check: no solid %dx%d block of #%06x (%ld pixels in %dx%d)\n", w,
                    h, a, box.pixels, box.pixels ? box.width() : 0, box.pixels ? box.height() : 0);
                return 1;
            }
            i += 4;
        } else if (check == "inside" && i + 2 < argc && parse_rgb(argv[i + 1], a) &&
                   parse_rgb(argv[i + 2], b)) {
            const Box in = colour_box(image, a), out = colour_box(image, b);
            if (in.pixels == 0 || out.pixels == 0 || in.left < out.left || in.right > out.right ||
                in.top < out.top || in.bottom > out.bottom) {
                std::fprintf(stderr, "png_check: #%06x is not within #%06x\n", a, b);
                return 1;
            }
            i += 3;
        } else if (check == "tall" && i + 2 < argc && parse_rgb(argv[i + 1], a) &&
                   parse_rgb(argv[i + 2], b)) {
            const Box first = colour_box(image, a), second = colour_box(image, b);
            if (first.pixels == 0 || second.pixels == 0 || first.height() != second.height()) {
                std::fprintf(stderr, "png_check: #%06x spans %d rows, #%06x %d\n", a,
                             first.pixels ? first.height() : 0, b,
                             second.pixels ? second.height() : 0);
                return 1;
            }
            i += 3;
        } else {
            return usage();
        }
    }
    return 0;
}
