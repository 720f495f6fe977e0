// Runs a fuzz target without libFuzzer: every file in the folders (or the
// files) named on the command line, once each, in name order. A broken
// rule stops the process, so the exit status tells whether all passed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    // Collected with whole paths first: a target may change folder.
    std::vector<fs::path> files;
    for (int i = 1; i < argc; i++) {
        const fs::path arg = fs::absolute(argv[i]);
        if (fs::is_regular_file(arg)) {
            files.push_back(arg);
            continue;
        }
        if (!fs::is_directory(arg)) {
            // A regression folder exists only once a finding was kept.
            std::printf("%s: no such folder, nothing to replay\n", argv[i]);
            continue;
        }
        std::vector<fs::path> found;
        for (const auto& e : fs::recursive_directory_iterator(arg)) {
            if (e.is_regular_file() && e.path().filename().string()[0] != '.')
                found.push_back(e.path());
        }
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "%s: cannot read\n", f.c_str());
            return 2;
        }
        // An exactly sized copy, so that AddressSanitizer sees a read past the end.
        std::vector<uint8_t> data(bytes.begin(), bytes.end());
        std::fprintf(stderr, "%s\n", f.c_str());
        LLVMFuzzerTestOneInput(data.empty() ? nullptr : data.data(), data.size());
    }
    std::printf("replayed %zu files\n", files.size());
    if (files.empty()) {
        std::fprintf(stderr, "no files to replay\n");
        return 1;
    }
    return 0;
}
