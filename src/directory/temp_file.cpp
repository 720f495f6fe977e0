/*
 * Makes temporary files beside the file they will become, and removes leftovers by recognising the
 * same name pattern. temp_file_make joins kTempPrefix, the target's base name and a random suffix;
 * temp_file_is_ours tests for that shape, so the two must change together. temp_file_sweep applies
 * the test in the folder of its path and, through a link, in the target's folder.
 */
#include "directory/temp_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "base/strings.h"
#include "directory/directory.h"

namespace {

// mkstemp's part of the name: a dot and six letters or digits.
constexpr size_t kRandom = 6;

std::string base_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool alphanumeric(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

int sweep_folder(const std::string& folder) {
    const int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return 0;
    // closedir also closes the descriptor given to fdopendir, so the stream gets a duplicate and
    // dfd stays open for unlinkat.
    const int copy = dup(dfd);
    DIR* d = copy < 0 ? nullptr : fdopendir(copy);
    if (!d) {
        if (copy >= 0) close(copy);
        close(dfd);
        return 0;
    }
    // Names are collected first and unlinked after the scan, since removing entries during readdir
    // may change what it returns.
    std::vector<std::string> stale;
    while (const dirent* e = readdir(d)) {
        struct stat st;
        if (temp_file_is_ours(e->d_name) &&
            fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            stale.push_back(e->d_name);
    }
    closedir(d);
    int removed = 0;
    for (const std::string& name : stale)
        if (unlinkat(dfd, name.c_str(), 0) == 0) removed++;
    close(dfd);
    return removed;
}

}  // namespace

int temp_file_make(const std::string& path, std::string& temp) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    temp = folder + std::string(kTempPrefix) + base_of(path) + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        temp.clear();  // the template names nobody's file
        errno = err;
    }
    return fd;
}

bool temp_file_is_ours(std::string_view name) {
    // The 2 covers the dot before the suffix and at least one character of NAME: 16 + 2 + 6 makes
    // 24 bytes the shortest match.
    if (name.size() < kTempPrefix.size() + 2 + kRandom ||
        name.compare(0, kTempPrefix.size(), kTempPrefix) != 0)
        return false;
    const std::string_view random = name.substr(name.size() - kRandom);
    if (name[name.size() - kRandom - 1] != '.') return false;
    for (char c : random)
        if (!alphanumeric(c)) return false;
    return name.find('/') == std::string_view::npos;
}

int temp_file_sweep(const std::string& init_path) {
    const std::string here = folder_of(init_path);
    int removed = sweep_folder(here);
    // init saved through a link leaves its temporary beside the target.
    std::string target;
    if (directory_resolve(init_path, target) == 0) {
        const std::string there = folder_of(target);
        // Resolved paths are compared so that one folder spelled two ways is swept once; if either
        // fails to resolve, the second sweep is skipped.
        char a[PATH_MAX], b[PATH_MAX];
        if (realpath(here.c_str(), a) && realpath(there.c_str(), b) && std::string(a) != b)
            removed += sweep_folder(there);
    }
    return removed;
}
