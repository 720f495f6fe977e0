// The web page shows what a caller sees: an advertisement's canvas is the
// screen the advertisement view draws.
#include <gtest/gtest.h>

#include <filesystem>

#include "browse/list_screen.h"
#include "fixtures.h"
#include "pictures/canvas.h"
#include "shell/main_loop.h"

namespace {

// The page shows what a caller sees: the sample's first advertisement on
// the canvas equals the console's screen after the program showed it.
TEST(AdvertisementView, CanvasIsWhatTheProgramShows) {
    ScratchDir dir;
    std::filesystem::copy(std::string(DIALBOARD_SOURCE_DIR) + "/sample", dir.path,
                          std::filesystem::copy_options::recursive);
    fixture_program(0);
    EXPECT_TRUE(run_until_exit([] { open_advertisement(ListCommand{"file0000"}); }).input_ended);
    Canvas canvas;
    ASSERT_TRUE(canvas_of_advertisement("file0000", canvas));
    ASSERT_LE(canvas.rows.size(), 24u) << "the sample's art fits above the prompt";
    ASSERT_GT(canvas.rows.size(), 5u);
    for (size_t row = 0; row < canvas.rows.size(); row++) {
        const std::string text = con_row_text(static_cast<int>(row) + 1);
        for (int col = 0; col < 80; col++) {
            const Cell& cell = canvas.rows[row][col];
            ASSERT_EQ(cell.ch, static_cast<uint8_t>(text[col]))
                << "row " << row + 1 << " column " << col + 1;
            ASSERT_EQ(cell.attr, con_attr_at(col + 1, static_cast<int>(row) + 1))
                << "row " << row + 1 << " column " << col + 1;
        }
    }
}

}  // namespace
