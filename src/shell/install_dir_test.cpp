// The sample is found beside the program wherever the tree stands: as
// installed under any prefix, or beside a build folder in the source.
#include "shell/install_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures.h"

namespace fs = std::filesystem;

namespace {

TEST(InstallDir, ProgramFolderIsWhereThisProgramIs) {
    const std::string folder = install_program_folder();
    ASSERT_TRUE(fs::path(folder).is_absolute()) << folder;
    EXPECT_TRUE(fs::exists(fs::path(folder) / "dialboard_test")) << folder;
}

TEST(InstallDir, SampleBesideTheProgram) {
    struct Case {
        const char* note;
        std::vector<std::string> inits;  // folders given an init
        const char* found;               // under the scratch folder; "" none
    };
    const Case cases[] = {
        {"installed", {"prefix/share/dialboard/sample"}, "prefix/share/dialboard/sample"},
        {"a build folder in the source", {"prefix/sample"}, "prefix/sample"},
        {"the installed one first",
         {"prefix/sample", "prefix/share/dialboard/sample"},
         "prefix/share/dialboard/sample"},
        {"a sample folder without init", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        ScratchDir dir;
        fs::create_directories("prefix/bin");
        fs::create_directories("prefix/share/dialboard/sample");
        for (const std::string& folder : c.inits) {
            fs::create_directories(folder);
            dir.write(folder + "/init", std::string(2, '\0'));
        }
        const std::string want = *c.found ? dir.path + "/" + c.found : "";
        EXPECT_EQ(install_sample_dir(dir.path + "/prefix/bin"), want);
    }
    EXPECT_EQ(install_sample_dir(""), "");
}

}  // namespace
