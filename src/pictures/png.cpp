/*
 * Moves RGB pictures between memory and PNG files through libpng. Both directions open the file,
 * create libpng's two structs, set a jump target for errors, and hand libpng an array of row
 * pointers into the image's own buffer, so no pixels are copied on the way. Results come back as
 * an empty string or a message.
 */
#include "pictures/png.h"

#include <png.h>

#include <cstdio>

namespace {

// Pictures are at most a few screens high; a larger one is not ours.
constexpr uint32_t kMaxSide = 1 << 15;

// Closes the file on every return; code that closes it early must null `f`, or it would be closed
// twice.
struct File {
    std::FILE* f;
    ~File() {
        if (f) std::fclose(f);
    }
};

}  // namespace

std::string png_write(const std::string& path, const Image& image) {
    // The buffer must match the size exactly, as libpng reads rows unchecked: 640 by 32 needs
    // 61440 bytes. Refusing here leaves an existing file untouched.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != static_cast<size_t>(image.width) * image.height * 3)
        return "no picture to write";
    File out{std::fopen(path.c_str(), "wb")};
    if (!out.f) return "cannot create " + path;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return "out of memory";
    }
    std::vector<png_bytep> rows(image.height);
    for (int y = 0; y < image.height; y++)
        rows[y] =
            const_cast<png_bytep>(image.rgb.data() + static_cast<size_t>(y) * image.width * 3);
    // libpng reports a failure by jumping back here: nothing between the
    // setjmp and the end may own anything that needs a destructor.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out.f);
        out.f = nullptr;
        std::remove(path.c_str());
        return "cannot write " + path;
    }
    png_init_io(png, out.f);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only now, so a full disk can first show up as a failed
    // close.
    const bool failed = std::fclose(out.f) != 0;
    out.f = nullptr;
    if (failed) {
        std::remove(path.c_str());
        return "cannot write " + path;
    }
    return "";
}

std::string png_read(const std::string& path, Image& image) {
    image = Image{};
    File in{std::fopen(path.c_str(), "rb")};
    if (!in.f) return "cannot open " + path;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return "out of memory";
    }
    std::vector<png_bytep> rows;
    // A failure may come after some rows are decoded, so the partial picture is emptied.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        image = Image{};
        return "not a readable PNG: " + path;
    }
    // Must precede reading the header, so that an oversized picture fails before its dimensions
    // size the buffer.
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_init_io(png, in.f);
    png_read_info(png, info);
    // Together these four bring every colour type to 3 bytes a pixel, which the buffer size below
    // relies on.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    rows.resize(image.height);
    for (int y = 0; y < image.height; y++)
        rows[y] = image.rgb.data() + static_cast<size_t>(y) * image.width * 3;
    png_read_image(png, rows.data());
    // Reads on to the end chunk, so a file cut off after its pixels fails too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return "";
}
