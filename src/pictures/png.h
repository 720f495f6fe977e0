// PNG files of RGB pictures, for the README's screens and the checks of
// what a browser drew. The rest of the program never sees libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  ///< width * height pixels, 3 bytes each, row by row

    uint32_t pixel(int x, int y) const {
        const size_t at = (static_cast<size_t>(y) * width + x) * 3;
        return static_cast<uint32_t>(rgb[at]) << 16 | rgb[at + 1] << 8 | rgb[at + 2];
    }
};

/// Writes `image` as an 8-bit RGB PNG. Returns "" or why it failed; a
/// failed write leaves no file behind.
std::string png_write(const std::string& path, const Image& image);

/// Reads a PNG of any colour type as 8-bit RGB (alpha dropped). Returns ""
/// or why it cannot be read.
std::string png_read(const std::string& path, Image& image);
