/*
 * Checks the centring on the test console: 26 characters start in column 28 and 70 in column 6,
 * counted from 1.
 */
#include "ui/draw.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "test_console.h"

namespace {

TEST(Draw, PutCenteredStartsAtColumn41MinusHalfTheLength) {
    test_console_start();
    put_centered(25, "Press any key to continue.");
    EXPECT_EQ(con_row_text(25).substr(27, 5), "Press");
    put_centered(3, std::string(70, 'x'));
    EXPECT_EQ(con_row_text(3).find('x'), 5u);
}

}  // namespace
