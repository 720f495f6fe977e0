// --new: a directory made from the sample runs and checks clean; a folder
// that already holds one, or any of its files, is left as it was.
#include "tools/new_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "door/site_config.h"
#include "fixtures.h"
#include "tools/check.h"

namespace fs = std::filesystem;

namespace {

const std::string kSample = DIALBOARD_SOURCE_DIR "/sample";

// The names in `folder`, sorted.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every path under `folder` with its bytes, sorted: what a refusal must
// leave as it was.
std::vector<std::string> tree(const fs::path& folder) {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string line = entry.path().string();
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            line += "=" + std::string((std::istreambuf_iterator<char>(in)), {});
        }
        paths.push_back(line);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(NewDirectory, FromTheSampleChecksCleanAndNamesNoBbs) {
    ScratchDir dir;
    const NewDirectoryResult made = new_directory_make("a/bbs", kSample);
    ASSERT_EQ(made.status, 0) << made.message;
    EXPECT_EQ(names_in("a/bbs"), (std::vector<std::string>{"dialboard.conf", "init", "intro",
                                                           "select.0", "select.1"}));
    EXPECT_EQ(dir.read("a/bbs/init"), std::string(2, '\0'));
    for (const char* name : {"select.0", "select.1"}) {
        std::ifstream in(kSample + "/" + name, std::ios::binary);
        const std::string want((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(dir.read(std::string("a/bbs/") + name), want) << name;
    }
    EXPECT_EQ(dir.read("a/bbs/intro"), new_directory_intro(""));
    // The message names the files to make one's own.
    const std::string own = made.message.substr(made.message.find("your own"));
    for (const char* name : {"intro", "dialboard.conf", "select.0", "select.1"})
        EXPECT_NE(own.find(name), std::string::npos) << name;

    // --check has next to nothing to say of it: no error, its notes grouped.
    ASSERT_EQ(chdir((dir.path + "/a/bbs").c_str()), 0);
    const std::vector<Finding> findings = check_directory();
    EXPECT_FALSE(check_failed(findings)) << check_report(findings);
    const std::string report = check_report(findings);
    EXPECT_LE(std::count(report.begin(), report.end(), '\n'), 3) << report;
    // The [bbs] keys commented out: the program's own texts stand.
    SiteTexts texts;
    EXPECT_TRUE(site_config_read("dialboard.conf", texts).ok);
    EXPECT_EQ(texts.maker, SiteTexts{}.maker);
    EXPECT_EQ(texts.bbs_name, "");
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
}

// The text a terminal shows of an intro: escapes taken out, CP437 as it is.
std::string shown_text(const std::string& intro) {
    std::string text;
    for (size_t i = 0; i < intro.size(); i++) {
        if (intro[i] == '\x1b') {
            while (i < intro.size() && !std::isalpha(static_cast<unsigned char>(intro[i]))) i++;
            continue;
        }
        if (intro[i] != '\r') text += intro[i];
    }
    return text;
}

// A new directory's introduction speaks for its BBS, by the name the conf
// gives it or as "our BBS", and holds none of the sample's text, which
// tells callers that the boards are made up.
TEST(NewDirectory, TheIntroSpeaksForTheBbsInWordsOfItsOwn) {
    std::ifstream in(kSample + "/intro", std::ios::binary);
    const std::string sample = shown_text(std::string((std::istreambuf_iterator<char>(in)), {}));
    for (const char* name : {"", "Harbor Lights BBS", "A name of thirty characters ok"}) {
        SCOPED_TRACE(name);
        const std::string intro = new_directory_intro(name);
        const std::string text = shown_text(intro);
        EXPECT_NE(text.find(*name ? name : "our BBS"), std::string::npos) << text;
        for (const char* word : {"fictional", "sample", "555", "made up", kSampleIntroMark})
            EXPECT_EQ(text.find(word), std::string::npos) << word;
        // No line of the sample's, nor any run of four of its words.
        std::istringstream lines(sample);
        std::vector<std::string> words;
        for (std::string line; std::getline(lines, line);) {
            std::istringstream split(line);
            for (std::string w; split >> w;) words.push_back(w);
        }
        for (size_t i = 0; i + 4 <= words.size(); i++) {
            const std::string run =
                words[i] + " " + words[i + 1] + " " + words[i + 2] + " " + words[i + 3];
            EXPECT_EQ(text.find(run), std::string::npos) << run;
        }
        // Every row fits the screen, the frame's included.
        std::istringstream rows(text);
        for (std::string row; std::getline(rows, row);) EXPECT_LE(row.size(), 79u) << row;
    }
    // A control code in the name is left out: the intro goes through the
    // ANSI interpreter, where an escape would act.
    EXPECT_EQ(new_directory_intro("Evil\x1b[2J BBS").find("\x1b[2J"), std::string::npos);

    ScratchDir dir;
    fs::copy(kSample, "sample");
    dir.write("sample/dialboard.conf", "[bbs]\nname = Harbor Lights BBS\n");
    ASSERT_EQ(new_directory_make("bbs", "sample").status, 0);
    EXPECT_EQ(dir.read("bbs/intro"), new_directory_intro("Harbor Lights BBS"));
}

// The line to run it names the folder as a shell reads it back.
TEST(NewDirectory, SaysHowToRunIt) {
    const struct {
        const char* dir;
        const char* run;
    } rows[] = {
        {"bbs", "dialboard -C bbs\n"},
        {"my bbs", "dialboard -C 'my bbs'\n"},
        {"Sam's", "dialboard -C 'Sam'\\''s'\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.dir);
        ScratchDir dir;
        const NewDirectoryResult made = new_directory_make(r.dir, kSample);
        ASSERT_EQ(made.status, 0) << made.message;
        EXPECT_EQ(made.message.substr(made.message.find("dialboard -C")), r.run);
    }
}

TEST(NewDirectory, TakesTheSamplesOwnConf) {
    ScratchDir dir;
    fs::copy(kSample, "sample");
    dir.write("sample/dialboard.conf", "[bbs]\nname = Sample BBS\n");
    ASSERT_EQ(new_directory_make("bbs", "sample").status, 0);
    EXPECT_EQ(dir.read("bbs/dialboard.conf"), "[bbs]\nname = Sample BBS\n");
}

// Each refusal is status 1 and leaves the folder as it was: no file
// written over, none added, no folder made.
TEST(NewDirectory, RefusesAndTouchesNothing) {
    struct Case {
        const char* note;
        std::vector<std::pair<std::string, std::string>> there;  // files before
        std::string target;
        bool sample = true;
        const char* says;
    };
    const Case cases[] = {
        {"a directory already",
         {{"bbs/init", "\x01\x02"}, {"bbs/file0000", "ad"}},
         "bbs",
         true,
         "already holds a directory (init)"},
        {"no init, but an intro of the SysOp's",
         {{"bbs/intro", "mine"}},
         "bbs",
         true,
         "already holds intro"},
        {"a file where the folder would go", {{"bbs", "text"}}, "bbs", true, "is not a folder"},
        {"no sample beside the program", {}, "bbs", false, "no sample"},
        {"no folder named", {}, "", true, "needs a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        ScratchDir dir;
        for (const auto& [name, bytes] : c.there) {
            fs::create_directories(fs::absolute(name).parent_path());
            dir.write(name, bytes);
        }
        const std::vector<std::string> before = tree(".");
        const NewDirectoryResult r = new_directory_make(c.target, c.sample ? kSample : "");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
        EXPECT_EQ(tree("."), before);
    }
}

// A sample that lacks a page makes nothing, not half a directory.
TEST(NewDirectory, ASampleMissingAPageLeavesNothing) {
    ScratchDir dir;
    fs::copy(kSample, "sample");
    fs::remove("sample/select.1");
    const NewDirectoryResult r = new_directory_make("bbs", "sample");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.message.find("select.1"), std::string::npos) << r.message;
    EXPECT_FALSE(fs::exists("bbs"));
}

}  // namespace
