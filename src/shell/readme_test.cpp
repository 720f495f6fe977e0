// The README's pictures of the screens are what the program draws: each
// fenced block after a "<!-- screen: NAME -->" line must equal the rows of
// that screen, drawn by the real command loop on a copy of the
// sample directory. Above them, doc/screens/NAME.png is the same screen in
// colour, drawn in the PC's VGA font. DIALBOARD_UPDATE_README=1 rewrites
// the blocks and the pictures instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/cp437.h"
#include "fixtures.h"
#include "pictures/picture.h"
#include "shell/main_loop.h"

namespace {

const std::string kReadme = std::string(DIALBOARD_SOURCE_DIR) + "/README.md";
const std::string kPictures = std::string(DIALBOARD_SOURCE_DIR) + "/doc/screens/";
const std::string kFont = std::string(DIALBOARD_SOURCE_DIR) + "/testdata/fonts/default8x16.psf.gz";

struct Capture {
    const char* name;
    std::string keys;  ///< from the start: the introduction, then the way there
};

const Capture kCaptures[] = {
    {"list", " "},
    {"selection", " s"},
    {"advertisement", " \r"},
};

// The screen as text: CP437 shown in UTF-8, each row without its trailing
// blanks, and no blank rows at the end.
std::string screen_text() {
    std::string text;
    for (int row = 1; row <= 25; row++) {
        std::string line = cp437_to_utf8(con_row_text(row));
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\n";
    }
    while (text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0) text.pop_back();
    return text;
}

// The console's screen model, cell for cell.
Canvas screen_cells() {
    Canvas canvas;
    for (int row = 1; row <= 25; row++) {
        const std::string text = con_row_text(row);
        CanvasRow& cells = canvas.rows.emplace_back();
        for (int col = 1; col <= 80; col++)
            cells[col - 1] = Cell{static_cast<uint8_t>(text[col - 1]), con_attr_at(col, row)};
    }
    return canvas;
}

struct Drawn {
    std::string text;
    Canvas cells;
};

Drawn draw(const Capture& c) {
    ScratchDir dir;
    std::filesystem::copy(std::string(DIALBOARD_SOURCE_DIR) + "/sample", dir.path,
                          std::filesystem::copy_options::recursive);
    fixture_program(0);
    push_keys(c.keys);
    EXPECT_TRUE(run_until_exit(main_loop).input_ended) << c.name << ": the program ended";
    return {screen_text(), screen_cells()};
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Where the block of `name` stands in `readme`: its first byte and its
// length, closing fence not included. npos when the README has none.
std::pair<size_t, size_t> find_block(const std::string& readme, const std::string& name) {
    const std::string marker = "<!-- screen: " + name + " -->\n```text\n";
    const size_t at = readme.find(marker);
    if (at == std::string::npos) return {std::string::npos, 0};
    const size_t start = at + marker.size();
    const size_t end = readme.find("\n```\n", start - 1);
    if (end == std::string::npos) return {std::string::npos, 0};
    return {start, end + 1 - start};
}

TEST(Readme, ScreenCapturesAreWhatTheProgramDraws) {
    std::string readme = read_file(kReadme);
    ASSERT_FALSE(readme.empty()) << "cannot read " << kReadme;
    const char* update = std::getenv("DIALBOARD_UPDATE_README");
    const bool updating = update && std::string(update) == "1";
    for (const Capture& c : kCaptures) {
        SCOPED_TRACE(c.name);
        const std::string drawn = draw(c).text;
        const auto [start, length] = find_block(readme, c.name);
        ASSERT_NE(start, std::string::npos)
            << "README.md has no block after <!-- screen: " << c.name << " -->";
        if (updating)
            readme.replace(start, length, drawn);
        else
            EXPECT_EQ(readme.substr(start, length), drawn)
                << "README.md shows another " << c.name
                << " screen; DIALBOARD_UPDATE_README=1 dialboard_test --gtest_filter=Readme.* "
                   "rewrites it";
    }
    if (updating) std::ofstream(kReadme, std::ios::binary) << readme;
}

TEST(Readme, PicturesAreWhatTheProgramDraws) {
    PsfFont font;
    ASSERT_EQ(psf_load(kFont, font), "");
    const char* update = std::getenv("DIALBOARD_UPDATE_README");
    const bool updating = update && std::string(update) == "1";
    const std::string readme = read_file(kReadme);
    for (const Capture& c : kCaptures) {
        SCOPED_TRACE(c.name);
        const Image drawn = picture_of_canvas(draw(c).cells, font);
        const std::string name = std::string(c.name) + ".png";
        EXPECT_NE(readme.find("](doc/screens/" + name + ")"), std::string::npos)
            << "README.md does not show doc/screens/" << name;
        if (updating) {
            std::filesystem::create_directories(kPictures);
            ASSERT_EQ(png_write(kPictures + name, drawn), "");
            continue;
        }
        // Pixels, not bytes: another libpng may compress the same picture
        // differently.
        Image committed;
        ASSERT_EQ(png_read(kPictures + name, committed), "");
        EXPECT_TRUE(committed.width == drawn.width && committed.height == drawn.height &&
                    committed.rgb == drawn.rgb)
            << "doc/screens/" << name << " shows another " << c.name
            << " screen; DIALBOARD_UPDATE_README=1 dialboard_test --gtest_filter=Readme.* "
               "draws it anew";
    }
}

}  // namespace
