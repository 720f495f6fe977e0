#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/data_file.h"
#include "directory/advertisement.h"
#include "directory/folder.h"
#include "directory/import_record.h"
#include "directory/signal_hold.h"
#include "tools/import_plan.h"

namespace {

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
    const int first = static_cast<int>(plan.first);
    const int count = static_cast<int>(plan.boards.size());
    bool init_changes = count > 0;
    for (const PlannedUpdate& u : plan.updates) init_changes = init_changes || u.record_changed;
    // From the record on, a kill would leave the directory half changed:
    // the usual ones wait until the end, and SIGKILL is taken back at the
    // next start through the record.
    const SignalHold hold;
    if (count > 0) {
        if (const int err = import_record_write(init_path, first, count)) {
            result.error = std::string("cannot record the import: ") + std::strerror(err);
            return result;
        }
    }
    int written = 0;
    std::vector<std::string> temps;  // the updated boards' advertisements, not yet in place
    auto undo = [&] {
        for (const std::string& t : temps) unlink(t.c_str());
        for (int i = first; i < first + written; i++) unlink(advertisement_file(i).c_str());
        if (count > 0) import_record_remove(init_path);
        result.made = result.copied = result.rewritten = 0;
    };
    auto fail = [&](const std::string& why) {
        undo();
        result.error = why;
        return result;
    };
    // One advertisement in memory at a time. Not synced one by one: the
    // folder's file system is synced once before init names the boards,
    // and the import record takes back a file a crash cut short.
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
        if (why.empty()) {
            const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            if (const int err = advertisement_write_new(file, view, false))
                why = file + ": " + std::strerror(err);
        }
        if (!why.empty()) return fail("cannot write " + why);
        written++;
        (p.copy_from.empty() ? result.made : result.copied)++;
    }
    // The boards updated: their new advertisements are all written whole
    // before any takes an old one's place.
    for (const PlannedUpdate& u : plan.updates) {
        if (!u.write_ad) continue;
        const std::string file = advertisement_file(static_cast<int>(u.index));
        std::string temp;
        const std::string made = advertisement_make(record_name(u.record), u.fields);
        if (const int err = advertisement_write_temp(file, made, false, temp))
            return fail("cannot write " + file + ": " + std::strerror(err));
        temps.push_back(temp);
    }
    if (written + temps.size() > 0)
        if (const int err = sync_folder_of(init_path))
            return fail(std::string("cannot sync the advertisements: ") + std::strerror(err));
    if (init_changes) {
        Directory changed = dir;
        for (const PlannedUpdate& u : plan.updates) changed.records[u.index] = u.record;
        for (const PlannedBoard& p : plan.boards) changed.records.push_back(p.record);
        if (const std::string why = directory_write(init_path, changed); !why.empty())
            return fail("cannot save init: " + why);
        dir = std::move(changed);
    }
    // The import has happened; each rename puts one whole advertisement in
    // place, and a kill between them leaves the others as they were, to be
    // made by the next import (the next start removes the files left aside).
    size_t next = 0;
    for (const PlannedUpdate& u : plan.updates) {
        if (!u.write_ad) continue;
        const std::string file = advertisement_file(static_cast<int>(u.index));
        const int err = advertisement_put(temps[next++], file, u.replace);
        // A board that got an advertisement meanwhile keeps it.
        if (err == 0)
            result.rewritten++;
        else if (err != EEXIST)
            result.problems.push_back("cannot put " + file + " in place: " + std::strerror(err));
    }
    if (next > 0) {
        const Folder folder(init_path);
        if (folder.fd >= 0) data_file_sync_folder(folder.fd);
    }
    if (count > 0) import_record_remove(init_path);
    return result;
}
