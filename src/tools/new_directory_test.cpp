// --new: a directory made from the sample runs and checks clean; a folder
// that already holds one, or any of its files, is left as it was.
#include "tools/new_directory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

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
    for (const char* name : {"intro", "select.0", "select.1"}) {
        std::ifstream in(kSample + "/" + name, std::ios::binary);
        const std::string want((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(dir.read(std::string("a/bbs/") + name), want) << name;
    }

    ASSERT_EQ(chdir((dir.path + "/a/bbs").c_str()), 0);
    const std::vector<Finding> findings = check_directory();
    EXPECT_FALSE(check_failed(findings)) << check_report(findings);
    // Every key commented out: the program's own texts stand.
    SiteTexts texts;
    EXPECT_TRUE(site_config_read("dialboard.conf", texts).ok);
    EXPECT_EQ(texts.maker, SiteTexts{}.maker);
    EXPECT_EQ(texts.bbs_name, "");
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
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
