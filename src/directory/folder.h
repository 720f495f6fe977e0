// The folder of `init`, open as a descriptor: the advertisements and the
// records of changes in progress live there, and the *at() calls on it need
// no path lookups of their own.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "base/strings.h"

struct Folder {
    int fd = -1;
    explicit Folder(const std::string& init_path)
        : fd(open(folder_of(init_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~Folder() {
        if (fd >= 0) close(fd);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
};
