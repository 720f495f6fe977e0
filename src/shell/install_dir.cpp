#include "shell/install_dir.h"

#include <filesystem>

#include "directory/directory_files.h"

namespace fs = std::filesystem;

std::string install_program_folder() {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !program.is_absolute()) return "";
    return program.parent_path().string();
}

std::string install_sample_dir(const std::string& program_folder) {
    if (program_folder.empty()) return "";
    for (const char* relative : {kInstalledSample, "../sample"}) {
        const fs::path sample = (fs::path(program_folder) / relative).lexically_normal();
        std::error_code ec;
        if (fs::is_regular_file(sample / kInitName, ec)) return sample.string();
    }
    return "";
}
