/*
 * Checks reading dialboard.conf into SiteTexts and composing the caller's line from the result.
 * The tests that read a file make a ScratchDir first and then use bare relative names, so the
 * directory has to exist before any file is written or read. Each read goes into a SiteTexts local
 * to the test, through site_config_read rather than site_load, so the install's shared texts are
 * not touched and no site_reset is needed between tests.
 */
#include "door/site_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <utility>
#include <vector>

#include "directory/categories.h"
#include "fixtures.h"

namespace {

TEST(SiteConfig, SetsTheTextsItNamesAndKeepsTheRest) {
    ScratchDir dir;
    // Line ends are mixed and `phone=` has no spaces around the sign: neither a carriage return
    // nor padding may end up in a value.
    dir.write("dialboard.conf",
              "; our board\r\n"
              "[bbs]\r\n"
              "name = Harbor Lights BBS\r\n"
              "phone=(555) 010-2000\n"
              "caller = Welcome, caller - browse away\n"
              "thanks = Thanks for calling\n"
              "baud = 300-33600 baud\n");
    SiteTexts texts;
    const SiteConfigResult r = site_config_read("dialboard.conf", texts);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(texts.bbs_name, "Harbor Lights BBS");
    EXPECT_EQ(texts.phone, "(555) 010-2000");
    EXPECT_EQ(texts.caller, "Welcome, caller - browse away");
    EXPECT_EQ(texts.thanks, "Thanks for calling");
    EXPECT_EQ(texts.baud, "300-33600 baud");
    // The file gives no maker, so the line is built from the name once parsing has succeeded. A
    // file that set `maker` itself would keep its own text.
    EXPECT_EQ(texts.maker, "Written by the Dialboard team for Harbor Lights BBS");
}

// Values are UTF-8, held as CP437, with the quotes around them taken off.
TEST(SiteConfig, ValuesAreUtf8AndUnquoted) {
    ScratchDir dir;
    // The name and the phone have a matching pair of quotes, one double and one single. The caller
    // text opens with a quote but ends in a letter, so nothing is stripped from it.
    dir.write("dialboard.conf",
              "[bbs]\n"
              "name = \"Caf\xc3\xa9 Nordlys BBS\"\n"
              "phone = '(555) 010-2000'\n"
              "caller = \"half quoted\n");
    SiteTexts texts;
    const SiteConfigResult r = site_config_read("dialboard.conf", texts);
    ASSERT_TRUE(r.ok) << r.error;
    // The two UTF-8 bytes c3 a9 become the single CP437 byte 82. The length limits are counted on
    // the converted text, so an accented letter costs one column.
    EXPECT_EQ(texts.bbs_name, "Caf\x82 Nordlys BBS");
    EXPECT_EQ(texts.phone, "(555) 010-2000");
    EXPECT_EQ(texts.caller, "\"half quoted");
}

// The caller's line: the site's text with the caller's name and minutes put
// in, or the program's own, as much of it as the drop file tells.
TEST(SiteConfig, CallersLineTakesTheNameAndMinutes) {
    // An empty name and -1 minutes mean the drop file did not tell. The built-in line leaves those
    // parts out, while a site's text gets "caller" and "unlimited" in their place. In the row
    // whose name is itself "{minutes}", minutes are put in first, giving "{name} 3", and then the
    // name, giving "{minutes} 3"; the other order would give "3 3".
    struct Row {
        const char* note;
        const char* caller;  // the site's text
        const char* name;
        int minutes;
        std::string want;
    } rows[] = {
        {"default, both known", "", "jcall", 42, "Welcome, jcall - 42 minutes left - Read Only."},
        {"default, one minute", "", "jcall", 1, "Welcome, jcall - 1 minute left - Read Only."},
        {"default, name only", "", "jcall", -1, "Welcome, jcall - Read Only."},
        {"default, minutes only", "", "", 9, "9 minutes left - Read Only."},
        {"default, nothing known", "", "", -1, "Version for callers - Read Only."},
        {"site's text, placeholders twice", "{name}! {name}, {minutes} min", "Sam", 5,
         "Sam! Sam, 5 min"},
        {"site's text, nothing known", "Hi {name}, {minutes} minutes", "", -1,
         "Hi caller, unlimited minutes"},
        {"a name holding a placeholder stays as it is", "{name} {minutes}", "{minutes}", 3,
         "{minutes} 3"},
        {"site's text without placeholders", "Read only", "Sam", 5, "Read only"},
    };
    const std::string long_name(100, 'n');
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        SiteTexts texts;
        texts.caller = row.caller;
        EXPECT_EQ(site_caller_line(texts, row.name, row.minutes), row.want);
    }
    SiteTexts texts;
    texts.caller = "Hello {name}";
    // The cut comes after the name is put in: "Hello " takes 6 of the 78 characters, which leaves
    // 72 of the 100 n's.
    EXPECT_EQ(site_caller_line(texts, long_name, 1), "Hello " + std::string(72, 'n'))
        << "cut at 78 characters";
}

// The sample's commented file names each key with its default: with every
// key uncommented it reads as the defaults.
TEST(SiteConfig, SampleNamesEveryKeyWithItsDefault) {
    std::ifstream in(std::string(DIALBOARD_SOURCE_DIR) + "/sample/dialboard.conf");
    std::stringstream text;
    text << in.rdbuf();
    // A sample that could not be opened also gives empty text; stopping here points at the file
    // rather than at the first value that differs.
    ASSERT_FALSE(text.str().empty());
    ScratchDir dir;
    // Only a semicolon directly followed by a key and " =" is taken off, so ";name = X" becomes a
    // setting while "; a remark" stays a comment. The pattern starts with a newline, so a key on
    // the very first line would not be uncommented.
    dir.write("dialboard.conf", std::regex_replace(text.str(), std::regex("\n;(\\w+ =)"), "\n$1"));
    SiteTexts texts;
    const SiteConfigResult r = site_config_read("dialboard.conf", texts);
    ASSERT_TRUE(r.ok) << r.error;
    const SiteTexts defaults;
    // The default bbs_name is empty, so the sample's spelled-out name is compared with a literal
    // instead.
    EXPECT_EQ(texts.bbs_name, "Quillhaven BBS");
    // This also needs the sample to give the phone along with the name: a name alone would clear
    // the number.
    EXPECT_EQ(texts.phone, defaults.phone);
    EXPECT_EQ(texts.maker, defaults.maker);
    // The finished lines are compared, not the caller texts: the default is empty and composed on
    // the fly, while the sample may spell the same line with placeholders.
    EXPECT_EQ(site_caller_line(texts, "jcall", 30), site_caller_line(defaults, "jcall", 30));
    EXPECT_EQ(texts.thanks, defaults.thanks);
    EXPECT_EQ(texts.baud, defaults.baud);
    EXPECT_FALSE(texts.call_callers);
}

// [call] callers: yes lets callers call boards, no (the default) does not.
TEST(SiteConfig, CallersCallOnlyWhenTheFileSaysYes) {
    // The empty file shows the default, and the capitals in YES show that the word is matched
    // without regard to case.
    for (const auto& [text, yes] : std::vector<std::pair<std::string, bool>>{
             {"", false}, {"[call]\ncallers = no\n", false}, {"[call]\ncallers = YES\n", true}}) {
        SCOPED_TRACE(text);
        ScratchDir dir;
        dir.write("dialboard.conf", text);
        SiteTexts texts;
        ASSERT_TRUE(site_config_read("dialboard.conf", texts).ok);
        EXPECT_EQ(texts.call_callers, yes);
    }
}

TEST(SiteConfig, CategoriesMapWordsToLabels) {
    ScratchDir dir;
    dir.write("dialboard.conf",
              "[categories]\n"
              "C64 = Commodore 64/128\n"
              "ham-radio = Ham radio & electronics\n"
              "[bbs]\n"
              "name = Harbor Lights BBS\n");
    SiteTexts texts;
    const SiteConfigResult r = site_config_read("dialboard.conf", texts);
    ASSERT_TRUE(r.ok) << r.error;
    // Words are stored in lower case, so "C64" is found as "c64"; labels keep the case they were
    // written in.
    EXPECT_EQ(texts.category_words,
              (std::map<std::string, std::string>{{"c64", "Commodore 64/128"},
                                                  {"ham-radio", "Ham radio & electronics"}}));
    EXPECT_EQ(texts.bbs_name, "Harbor Lights BBS");
}

// The sample's words for the guides' tags each name an option it has.
TEST(SiteConfig, TheSamplesCategoryWordsNameItsOptions) {
    ScratchDir dir;
    // categories_load takes no path, so the option files must be in the scratch directory before
    // it is called.
    for (const char* name : {"dialboard.conf", "select.0", "select.1"})
        std::filesystem::copy_file(std::string(DIALBOARD_SOURCE_DIR) + "/sample/" + name, name);
    SiteTexts texts;
    const SiteConfigResult r = site_config_read("dialboard.conf", texts);
    ASSERT_TRUE(r.ok) << r.error;
    for (const char* tag : {"amiga", "c64", "ham-radio", "doors"})
        EXPECT_EQ(texts.category_words.count(tag), 1u) << tag;
    const Categories cats = categories_load();
    for (const auto& [word, label] : texts.category_words) {
        // The masks start at zero for each word, so no label builds on what an earlier one set.
        uint32_t masks[2] = {0, 0};
        EXPECT_TRUE(categories_add(cats, label, masks)) << word << " = " << label;
    }
}

TEST(SiteConfig, NoFileLeavesEveryText) {
    ScratchDir dir;
    SiteTexts texts;
    // A missing file returns before anything is parsed, so the maker is not rebuilt and the phone
    // is not cleared.
    EXPECT_TRUE(site_config_read("dialboard.conf", texts).ok);
    EXPECT_EQ(texts.maker, SiteTexts{}.maker);
    EXPECT_EQ(texts.phone, SiteTexts{}.phone);
    EXPECT_EQ(texts.bbs_name, "");
}

TEST(SiteConfig, FaultsNameTheFileAndTheLineAndChangeNothing) {
    struct Row {
        const char* note;
        std::string text;
        std::string error;
    } rows[] = {
        {"unknown key", "[bbs]\nname = X\ncolour = red\n",
         "dialboard.conf line 3: unknown key 'colour'"},
        {"a line that is no key", "[bbs]\nname = X\n\njust words\n",
         "dialboard.conf line 4: not a [section] or key = value"},
        {"a key before any section", "name = X\n[bbs]\n",
         "dialboard.conf line 1: 'name' outside the [bbs] section"},
        {"unknown section", "[bbs]\n[modem]\nspeed = 2400\n",
         "dialboard.conf line 3: unknown section [modem]"},
        {"a name too long for the screens", "[bbs]\nname = " + std::string(31, 'n') + "\n",
         "dialboard.conf line 2: 'name' is longer than 30 characters"},
        {"control bytes in a key", "[bbs]\n\x1b]0;PWNED\x07\x1b[2J\x9b = 1\n",
         "dialboard.conf line 2: unknown key '\\x1b]0;PWNED\\x07\\x1b[2J\\x9b'"},
        {"control bytes in a section", "[\x85\x1b[2J]\nx = 1\n",
         "dialboard.conf line 2: unknown section [\\x85\\x1b[2J]"},
        {"a phone without its board's name", "[bbs]\nmaker = M\nphone = 555\n",
         "dialboard.conf line 3: 'phone' without 'name' (a number goes with its board's name)"},
        {"a character CP437 lacks", "[bbs]\nname = Caf\xc3\xa9 \xe2\x82\xac\n",
         "dialboard.conf line 2: 'name' holds \xe2\x82\xac, which the screens cannot show"},
        {"a word for no category", "[categories]\namiga =\n",
         "dialboard.conf line 2: 'amiga' names no category"},
        {"callers neither yes nor no", "[call]\ncallers = sometimes\n",
         "dialboard.conf line 2: 'callers' is neither yes nor no"},
        {"an unknown key of [call]", "[call]\nlimit = 10\n",
         "dialboard.conf line 2: unknown key 'limit' in [call]"},
        {"a bad line after a long one", "[bbs]\n; " + std::string(300, 'c') + "\n[bbs\n",
         "dialboard.conf line 3: not a [section] or key = value"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        ScratchDir dir;
        dir.write("dialboard.conf", r.text);
        SiteTexts texts;
        const SiteConfigResult got = site_config_read("dialboard.conf", texts);
        EXPECT_FALSE(got.ok);
        EXPECT_EQ(got.error, r.error);
        // Several rows give a good name before the fault. Parsing fills a copy that is handed over
        // only on success, so even that name must not show here.
        EXPECT_EQ(texts.bbs_name, "");
    }
}

// Only a regular file is read: a FIFO would block the start for ever, a
// folder would read as nothing.
TEST(SiteConfig, AFifoOrAFolderIsAnErrorAtOnce) {
    ScratchDir dir;
    ASSERT_EQ(mkfifo("dialboard.conf", 0600), 0);
    SiteTexts texts;
    SiteConfigResult got = site_config_read("dialboard.conf", texts);
    EXPECT_FALSE(got.ok);
    // The fault is the whole file's, so the message has no line number.
    EXPECT_EQ(got.error, "dialboard.conf: not a regular file");
    ASSERT_EQ(mkdir("folder.conf", 0700), 0);
    got = site_config_read("folder.conf", texts);
    EXPECT_FALSE(got.ok);
    EXPECT_EQ(got.error, "folder.conf: Is a directory");
    // Both failed reads were given the same texts, and neither may have changed the name.
    EXPECT_EQ(texts.bbs_name, "");
}

}  // namespace
