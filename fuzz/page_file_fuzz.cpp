// The selection page reader over any bytes, as select.0 and as select.1:
// it draws, never fails, keeps options to rows 1-25, and leaves a screen
// whose every cell reaches a terminal as it is.
#include <unistd.h>

#include "console/console.h"
#include "console/console_state.h"
#include "directory/directory_state.h"
#include "selection/selection_page.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // selection_page_load reads its file from the current folder.
    static const bool entered = chdir(fuzz_scratch_dir().c_str()) == 0;
    FUZZ_CHECK(entered, "cannot enter the scratch folder");
    fuzz_write_file("select.0", data, size);
    fuzz_write_file("select.1", data, size);

    for (int page = 0; page < 2; page++) {
        g_directory = DirectoryState{};
        // Some categories chosen on both pages, so that ticks are drawn too.
        g_directory.selection.page0_mask = 0x5555AAAAu;
        g_directory.selection.page1_mask = 0xAAAA5555u;
        // A fresh screen model: the page is drawn, never sent anywhere.
        g_console = Console{};
        g_console.renderer.charset = page == 0 ? Charset::kUtf8 : Charset::kCp437;
        const Screen blank = g_console.screen;

        OptionTable table;
        table.mask[0][0] = table.mask[0][1] = 0xDEADBEEF;  // must be cleared
        FUZZ_CHECK(selection_page_load(page, table) == 0, "a page file that is there did not draw");
        FUZZ_CHECK(table.mask[0][0] == 0 && table.mask[0][1] == 0, "an option on row 0");
        fuzz_check_cursor(g_console.screen, "after the page");
        // The footer always stands: nothing in the file hides the keys.
        FUZZ_CHECK(con_row_text(24).find("RETURN - Exit") != std::string::npos,
                   "the footer is gone");

        fuzz_check_renders(blank, g_console.screen, g_console.renderer.charset);
    }
    return 0;
}
