#include "directory/import_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/data_file.h"
#include "directory/directory.h"
#include "directory/folder.h"

namespace {

constexpr const char* kHeading = "dialboard import";
constexpr const char* kPartName = ".dialboard.import.new";

bool all_digits(const std::string& s) {
    // Nine digits at most keep std::stoi from throwing and the sum of two such numbers inside an
    // int: 999999999 twice is 1999999998.
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

struct Record {
    int first = 0;
    int count = 0;
};

// The record's fields, or why it is damaged.
std::string decode(const std::string& text, Record& r) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(text.substr(at, nl - at));
    // Text after the last newline leaves `at` short of the size, so a record cut inside "end" is
    // refused, as is one with three lines.
    if (at != text.size() || lines.size() != 4 || lines[0] != kHeading || lines[3] != "end")
        return "not a whole import record";
    if (!all_digits(lines[1]) || !all_digits(lines[2])) return "its numbers are not numbers";
    r.first = std::stoi(lines[1]);
    r.count = std::stoi(lines[2]);
    if (r.count < 1 || r.first + r.count > kMaxRecords) return "its numbers are out of range";
    return "";
}

}  // namespace

int import_record_write(const std::string& init_path, int first, int count) {
    const Folder folder(init_path);
    if (folder.fd < 0) return errno;
    const std::string text = std::string(kHeading) + "\n" + std::to_string(first) + "\n" +
                             std::to_string(count) + "\nend\n";
    return data_file_replace_at(folder.fd, kPartName, kImportRecordName, text);
}

int import_record_remove(const std::string& init_path) {
    const Folder folder(init_path);
    if (folder.fd < 0) return errno;
    // A record already gone counts as removed. The errno is copied into the result before the
    // Folder destructor's close can change it.
    if (unlinkat(folder.fd, kImportRecordName, 0) != 0 && errno != ENOENT) return errno;
    return data_file_sync_folder(folder.fd);
}

bool import_record_present(const std::string& init_path) {
    struct stat st;
    // lstat does not follow links, so a dangling link or a FIFO under this name counts as a record
    // too.
    return lstat((folder_of(init_path) + "/" + kImportRecordName).c_str(), &st) == 0;
}

std::string import_recover(const std::string& init_path) {
    const Folder folder(init_path);
    if (folder.fd < 0) return "";
    unlinkat(folder.fd, kPartName, 0);  // a record a kill cut short was never in place
    if (!import_record_present(init_path)) return "";

    const std::string path = folder_of(init_path) + "/" + kImportRecordName;
    auto kept = [](const std::string& why) {
        return std::string(kImportRecordName) + ": " + why +
               "; it is kept, and the advertisements past the last board with it";
    };
    // Through the data-file guard: a FIFO or a link to a device in its
    // place must not hang the start.
    const int fd = data_file_open(path.c_str());
    if (fd < 0) return kept(data_file_error(errno));
    std::vector<uint8_t> bytes;
    bool more = false;
    const int err = data_file_read(fd, 256, bytes, more);
    close(fd);
    if (err != 0) return kept(std::strerror(err));
    Record r;
    if (const std::string why =
            more ? "far too long" : decode(std::string(bytes.begin(), bytes.end()), r);
        !why.empty())
        return kept(why);

    Directory now;
    const DirectoryLoad load = directory_read(init_path, now);
    struct stat st;
    const bool absent = load.status == LoadStatus::kMissing && stat(init_path.c_str(), &st) != 0;
    if (load.status == LoadStatus::kMissing && !absent) return kept("init does not read");
    const int boards = static_cast<int>(now.records.size());
    if (boards == r.first) {
        // init was not saved: the import never happened. Its rows were not
        // kept, so it cannot be finished; its advertisements are taken
        // back instead. They are ours alone: an import does not start when
        // any of those names is taken. The SysOp imports the file again.
        for (int i = r.first; i < r.first + r.count; i++)
            unlinkat(folder.fd, advertisement_file(i).c_str(), 0);
        data_file_sync_folder(folder.fd);
    } else if (boards != r.first + r.count) {
        return kept("init holds " + std::to_string(boards) + " boards, neither the " +
                    std::to_string(r.first) + " before the import nor the " +
                    std::to_string(r.first + r.count) + " after it");
    }
    if (const int gone = import_record_remove(init_path))
        return std::string(kImportRecordName) + ": " + std::strerror(gone);
    return "";
}
