#include "fixtures.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

std::string fixture_name(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "Board %03d", i);
    return name;
}

void fresh_program() {
    g_directory = DirectoryState{};
    store_reset();
    g_list = ListState{};
    site_reset();
    session_log_reset();
    time_limit_reset();
    test_console_start();
}

void fixture_program(int count, const std::function<AttributeBlock(int)>& masks) {
    fresh_program();
    for (int i = 0; i < count; i++) {
        BbsRecord r;
        record_set_name(r, fixture_name(i));
        if (masks) r.attributes = masks(i);
        g_directory.directory.records.push_back(r);
    }
}

ScratchDir::ScratchDir() {
    char tmpl[] = "/tmp/dialboard-test.XXXXXX";
    path = mkdtemp(tmpl);
    previous = std::filesystem::current_path();
    std::filesystem::current_path(path);
}

ScratchDir::~ScratchDir() {
    std::filesystem::current_path(previous);
    std::error_code ignored;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path, ignored);
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path + "/" + name, std::ios::binary) << bytes;
}

std::string ScratchDir::read(const std::string& name) const {
    std::ifstream in(path + "/" + name, std::ios::binary);
    if (!in) return "<missing>";
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string text_at(int col, int row, size_t len) {
    return con_row_text(row).substr(static_cast<size_t>(col - 1), len);
}

::testing::AssertionResult centered_on(int row, std::string_view text) {
    const std::string line = con_row_text(row);
    const size_t at = static_cast<size_t>(centered_column(text) - 1);
    if (line.compare(at, text.size(), text) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "row " << row << " is \"" << line << "\", not \""
                                         << text << "\" from column " << at + 1;
}

int as_plain_user(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && (setegid(65534) != 0 || seteuid(65534) != 0)) _exit(99);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}
