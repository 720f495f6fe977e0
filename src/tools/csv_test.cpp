#include "tools/csv.h"

#include <gtest/gtest.h>

namespace {

// Each value written as one field of a line and read back: what the line
// holds, and that it reads as the value again.
TEST(Csv, FieldsAreQuotedGuardedAndReadBackAsTheyWere) {
    const struct {
        const char* value;
        const char* written;
    } rows[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        // What a spreadsheet would run as a formula shows as text.
        {"=1+2", "\"'=1+2\""},
        {"+31 20 555 0100", "\"'+31 20 555 0100\""},
        {"-5", "\"'-5\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\tcmd", "\"'\tcmd\""},
        {"\rcmd", "\"'\rcmd\""},
        {"=cmd|' /C calc'!A0", "\"'=cmd|' /C calc'!A0\""},
        // A quote of the value's own that the reader would take for the
        // guard gets one more; any other stays as it is.
        {"'=x", "\"''=x\""},
        {"''", "\"'''\""},
        {"'Til Dawn", "'Til Dawn"},
        {"'", "'"},
        {"a=b", "a=b"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.value);
        EXPECT_EQ(csv_field(r.value), r.written);
        std::vector<CsvRecord> records;
        int bad = 0;
        ASSERT_TRUE(csv_parse(csv_line({"x", r.value, "y"}), records, bad));
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].fields, (std::vector<std::string>{"x", r.value, "y"}));
    }
}

// A spreadsheet's own file, guarded by hand: the quote comes off as it
// does for ours.
TEST(Csv, AGuardInAHandMadeFileComesOff) {
    std::vector<CsvRecord> records;
    int bad = 0;
    ASSERT_TRUE(csv_parse("name,phone\n'=Quoted,'+1 555 0100\n'Til Dawn,'\n", records, bad));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].fields, (std::vector<std::string>{"=Quoted", "+1 555 0100"}));
    EXPECT_EQ(records[2].fields, (std::vector<std::string>{"'Til Dawn", "'"}));
}

}  // namespace
