#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/data_file.h"
#include "directory/advertisement.h"
#include "directory/import_record.h"
#include "directory/signal_hold.h"
#include "tools/import_plan.h"

namespace {

// Writes a new advertisement, never replacing a file. Not synced here:
// the commit syncs the folder's file system once before init names the
// boards, and the import record takes back a file a crash cut short.
// Returns "" or why it failed.
std::string write_new_file(const std::string& name, const uint8_t* bytes, size_t size) {
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return name + ": " + std::strerror(errno);
    size_t done = 0;
    int err = 0;
    while (done < size && err == 0) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno != EINTR) err = errno;
        if (n > 0) done += static_cast<size_t>(n);
    }
    if (close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    if (err != 0) unlink(name.c_str());
    return err == 0 ? "" : name + ": " + std::strerror(err);
}

// One sync for every advertisement written: their data and names reach
// the disk before init, saved next, names the boards.
int sync_folder_of(const std::string& init_path) {
    const size_t slash = init_path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : init_path.substr(0, slash + 1);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int err = syncfs(fd) == 0 ? 0 : errno;
    close(fd);
    return err;
}

// An advertisement to copy, read as the plan saw it: a regular file, not
// through a link, no larger than an advertisement's reader takes.
std::string read_advertisement(const std::string& path, std::vector<uint8_t>& bytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return path + ": " + std::strerror(errno);
    struct stat st {};
    std::string why;
    bool more = false;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        why = "not a regular file";
    else if (const int err = data_file_read(fd, kTextFileCap, bytes, more))
        why = std::strerror(err);
    else if (more)
        why = "larger than " + std::to_string(kTextFileCap >> 20) + " MiB";
    close(fd);
    return why.empty() ? "" : path + ": " + why;
}

}  // namespace

ImportCommit import_commit(const ImportPlan& plan, Directory& dir, const std::string& init_path) {
    ImportCommit result;
    if (plan.boards.empty()) return result;
    const int first = static_cast<int>(plan.first);
    const int count = static_cast<int>(plan.boards.size());
    // From the record on, a kill would leave the directory half changed:
    // the usual ones wait until the end, and SIGKILL is taken back at the
    // next start through the record.
    const SignalHold hold;
    if (const int err = import_record_write(init_path, first, count)) {
        result.error = std::string("cannot record the import: ") + std::strerror(err);
        return result;
    }
    int written = 0;
    auto undo = [&] {
        for (int i = first; i < first + written; i++) unlink(advertisement_file(i).c_str());
        import_record_remove(init_path);
        result.made = result.copied = 0;
    };
    // One advertisement in memory at a time.
    std::vector<uint8_t> bytes;
    for (const PlannedBoard& p : plan.boards) {
        const std::string file = advertisement_file(first + written);
        std::string why;
        if (!p.copy_from.empty()) {
            why = read_advertisement(p.copy_from, bytes);
        } else {
            const std::string made = advertisement_make(record_name(p.record), p.fields);
            bytes.assign(made.begin(), made.end());
        }
        if (why.empty()) why = write_new_file(file, bytes.data(), bytes.size());
        if (!why.empty()) {
            undo();
            result.error = "cannot write " + why;
            return result;
        }
        written++;
        (p.copy_from.empty() ? result.made : result.copied)++;
    }
    if (const int err = sync_folder_of(init_path)) {
        undo();
        result.error = std::string("cannot sync the advertisements: ") + std::strerror(err);
        return result;
    }
    Directory changed = dir;
    for (const PlannedBoard& p : plan.boards) changed.records.push_back(p.record);
    if (const std::string why = directory_write(init_path, changed); !why.empty()) {
        undo();
        result.error = "cannot save init: " + why;
        return result;
    }
    dir = std::move(changed);
    import_record_remove(init_path);
    return result;
}
