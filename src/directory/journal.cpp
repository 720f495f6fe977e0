#include "directory/journal.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

#include "base/data_file.h"

void (*journal_delete_step)(const char* step) = nullptr;

namespace {

constexpr const char* kDeleteHeading = "dialboard delete";
constexpr const char* kImportHeading = "dialboard import";
// Records are written to these names, flushed and renamed into place: a
// record is on disk whole or not at all, so one that does not read is
// damaged.
constexpr const char* kDeletePart = ".dialboard.delete.new";
constexpr const char* kImportPart = ".dialboard.import.new";

// mkstemp's part of a temporary name: a dot and six letters or digits.
constexpr size_t kRandom = 6;

bool exists_at(int dfd, const std::string& name) {
    struct stat st;
    return fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// A number a record holds: digits, few enough for an int.
bool small_number(std::string_view s) {
    return s.size() <= 9 && all_digits(s);
}

bool alphanumeric(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A record's text as lines, and whether its last line had a line end.
std::vector<std::string> split_lines(const std::string& text, bool& ended) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(text.substr(at, nl - at));
    ended = at == text.size();
    if (!ended) lines.push_back(text.substr(at));
    return lines;
}

// Calls `each` with the name of every entry of the folder open as `dfd`.
void each_name(int dfd, const std::function<void(const char* name)>& each) {
    const int copy = dfd < 0 ? -1 : dup(dfd);
    DIR* d = copy < 0 ? nullptr : fdopendir(copy);
    if (!d) {
        if (copy >= 0) close(copy);
        return;
    }
    rewinddir(d);
    while (const dirent* e = readdir(d)) each(e->d_name);
    closedir(d);
}

std::string base_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int sweep_folder(const std::string& folder) {
    const int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return 0;
    std::vector<std::string> stale;
    each_name(dfd, [&](const char* name) {
        struct stat st;
        if (journal_temp_is_ours(name) && fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            stale.push_back(name);
    });
    int removed = 0;
    for (const std::string& name : stale)
        if (unlinkat(dfd, name.c_str(), 0) == 0) removed++;
    close(dfd);
    return removed;
}

// ---- the delete record's text ------------------------------------------

std::string encode(const DeleteRecord& r) {
    std::string text = std::string(kDeleteHeading) + "\n" + std::to_string(r.index) + "\n" +
                       std::to_string(r.count) + "\n" + (r.aside.empty() ? "-" : r.aside) + "\n";
    for (char h : r.has) text += h ? '1' : '0';
    return text + "\nend\n";
}

// The record as we write it, or what is wrong with it in a few words. The
// record is written whole or not at all, so any other text is damage: it is
// never guessed at.
std::string decode(const std::string& text, DeleteRecord& r) {
    if (text.empty()) return "it is empty";
    bool ended = false;
    const std::vector<std::string> lines = split_lines(text, ended);
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i].find('\r') != std::string::npos)
            return "line " + std::to_string(i + 1) + " ends in a carriage return";
    if (lines[0] != kDeleteHeading)
        return "its first line is not \"" + std::string(kDeleteHeading) + "\"";
    if (lines.size() < 6 || lines[5] != "end") return "it has no \"end\" line: it is cut short";
    if (lines.size() > 6) return "there is more after its \"end\" line";
    if (!ended) return "its \"end\" line has no line end: it is cut short";
    if (!small_number(lines[1])) return "line 2, the board deleted, is not a number";
    if (!small_number(lines[2])) return "line 3, the count of boards, is not a number";
    r.index = std::stoi(lines[1]);
    r.count = std::stoi(lines[2]);
    if (r.count < 2 || r.count > kMaxRecords)
        return "line 3 counts " + lines[2] + " boards, not 2 to " + std::to_string(kMaxRecords);
    if (r.index >= r.count) return "line 2 deletes board " + lines[1] + " of " + lines[2];
    if (lines[4].size() != static_cast<size_t>(r.count) ||
        lines[4].find_first_not_of("01") != std::string::npos)
        return "line 5 is not " + lines[2] + " marks 0 or 1";
    // The aside name is one we would choose: beside the file, of the board
    // deleted, never elsewhere.
    if (lines[3] != "-") {
        const std::string deleted = advertisement_file(r.index) + ".deleted";
        const std::string& aside = lines[3];
        const bool ours =
            aside == deleted || (aside.compare(0, deleted.size() + 1, deleted + ".") == 0 &&
                                 small_number(std::string_view(aside).substr(deleted.size() + 1)));
        if (!ours)
            return "line 4 is not a name board " + lines[1] + "'s advertisement is put aside as";
        if (lines[4][static_cast<size_t>(r.index)] != '1')
            return "line 4 puts aside an advertisement line 5 says board " + lines[1] + " has not";
        r.aside = aside;
    } else if (lines[4][static_cast<size_t>(r.index)] == '1') {
        return "line 4 puts nothing aside, yet line 5 says board " + lines[1] +
               " has an advertisement";
    }
    for (char c : lines[4]) r.has.push_back(c == '1' ? 1 : 0);
    return "";
}

// ---- the delete's renames ----------------------------------------------

// The folder's names as a delete's completion sees them: the real folder,
// or names alone for a reader that must know where the files will be.
struct NameOps {
    std::function<bool(const std::string&)> exists;
    /// Renames without replacing; `aside`: the deleted board's file.
    std::function<int(const std::string& from, const std::string& to, bool aside)> rename;
    void (*step)(const char*) = nullptr;  ///< the test hook, for the real folder alone
};

// Moves the deleted board's advertisement aside and every later board's
// down one number. Safe to run again after a crash at any point: the aside
// is done when its name exists, and the moves go in order, so the first
// board whose new name is free is the first one still to move.
std::string move_advertisements(const NameOps& ops, const DeleteRecord& r) {
    std::string failure;
    int failures = 0;
    auto fail = [&](const std::string& file, int err) {
        if (failures++ == 0) failure = "Could not rename " + file + ": " + std::strerror(err);
    };
    const std::string deleted = advertisement_file(r.index);
    if (ops.step) ops.step("aside");
    if (!r.aside.empty() && !ops.exists(r.aside) && ops.exists(deleted))
        if (const int err = ops.rename(deleted, r.aside, true)) fail(deleted, err);
    bool moving = false;
    for (int i = r.index + 1; i < r.count; i++) {
        if (!r.has[static_cast<size_t>(i)]) continue;
        const std::string from = advertisement_file(i), to = advertisement_file(i - 1);
        if (!moving && ops.exists(to)) continue;  // moved before a crash
        moving = true;
        if (ops.step) ops.step("rename");
        if (const int err = ops.rename(from, to, false); err != 0 && err != ENOENT) fail(from, err);
    }
    if (failures > 1) failure += " (and " + std::to_string(failures - 1) + " more)";
    return failure;
}

void delete_step(const char* name) {
    if (journal_delete_step) journal_delete_step(name);
}

}  // namespace

// ---- temporary names ----------------------------------------------------

int journal_temp_make(const std::string& path, std::string& temp) {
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

bool journal_temp_is_ours(std::string_view name) {
    if (name.size() < kTempPrefix.size() + 2 + kRandom ||
        name.compare(0, kTempPrefix.size(), kTempPrefix) != 0)
        return false;
    const std::string_view random = name.substr(name.size() - kRandom);
    if (name[name.size() - kRandom - 1] != '.') return false;
    if (!std::all_of(random.begin(), random.end(), alphanumeric)) return false;
    return name.find('/') == std::string_view::npos;
}

int journal_sweep(const std::string& init_path) {
    const std::string here = folder_of(init_path);
    int removed = sweep_folder(here);
    // A record a kill cut short was never in place.
    if (const Folder folder(init_path); folder.fd >= 0)
        for (const char* part : {kDeletePart, kImportPart}) unlinkat(folder.fd, part, 0);
    // init saved through a link leaves its temporary beside the target.
    std::string target;
    if (data_file_resolve(init_path, target) == 0) {
        const std::string there = folder_of(target);
        char a[PATH_MAX], b[PATH_MAX];
        if (realpath(here.c_str(), a) && realpath(there.c_str(), b) && std::string(a) != b)
            removed += sweep_folder(there);
    }
    return removed;
}

// ---- syncs and renames ----------------------------------------------------

int journal_sync_folder(int dfd) {
    return data_file_sync_folder(dfd);
}

int journal_sync_files(const std::string& init_path) {
    const Folder folder(init_path);
    if (folder.fd < 0) return errno;
    return syncfs(folder.fd) == 0 ? 0 : errno;
}

int journal_rename_keeping(int dfd, const std::string& from, const std::string& to) {
    if (renameat2(dfd, from.c_str(), dfd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system that cannot promise it: look first.
    if (exists_at(dfd, to)) return EEXIST;
    return renameat(dfd, from.c_str(), dfd, to.c_str()) == 0 ? 0 : errno;
}

// ---- the delete record ----------------------------------------------------

DeleteRecordRead journal_delete_read(int dfd) {
    DeleteRecordRead out;
    if (!exists_at(dfd, kDeleteRecordName)) return out;
    out.present = true;
    // Never followed: we write a regular file there, and a link to a FIFO or
    // a device must neither block us nor feed us for ever.
    const int fd = data_file_open_at(dfd, kDeleteRecordName, false);
    if (fd < 0) {
        out.problem = errno == ELOOP ? "it is a symbolic link" : data_file_error(errno);
        return out;
    }
    // The longest record we write: the heading, two numbers, the aside and
    // a mark per board.
    constexpr size_t kCap = kMaxRecords + 256;
    std::vector<uint8_t> bytes;
    bool more = false;
    const int err = data_file_read(fd, kCap, bytes, more);
    close(fd);
    if (err != 0)
        out.problem = std::string("it does not read: ") + std::strerror(err);
    else if (more)
        out.problem = "it is larger than any record written";
    else
        out.problem = decode(std::string(bytes.begin(), bytes.end()), out.record);
    return out;
}

int journal_delete_write(int dfd, const DeleteRecord& r) {
    return data_file_replace_at(dfd, kDeletePart, kDeleteRecordName, encode(r));
}

void journal_delete_clear(int dfd) {
    unlinkat(dfd, kDeleteRecordName, 0);
    journal_sync_folder(dfd);
}

std::string journal_delete_refusal(const std::string& problem) {
    return std::string(kDeleteRecordName) + " cannot be used: " + problem +
           ". It records a delete that a killed copy did not finish; it is kept and no "
           "advertisement is renamed. Put the advertisements right by hand, then remove it.";
}

bool journal_delete_refused(const std::string& message) {
    return message.compare(0, std::strlen(kDeleteRecordName), kDeleteRecordName) == 0;
}

std::vector<char> journal_advertisements_present(int dfd, int count) {
    std::vector<char> has(static_cast<size_t>(count), 0);
    each_name(dfd, [&](const char* name) {
        const int n = advertisement_number(name);
        if (n >= 0 && n < count) has[static_cast<size_t>(n)] = 1;
    });
    return has;
}

std::string journal_aside_name(int dfd, const std::string& file) {
    std::string name = file + ".deleted";
    for (int n = 1; exists_at(dfd, name); n++) name = file + ".deleted." + std::to_string(n);
    return name;
}

std::string journal_delete_finish(int dfd, const DeleteRecord& r) {
    NameOps real;
    real.exists = [dfd](const std::string& name) { return exists_at(dfd, name); };
    real.rename = [dfd](const std::string& from, const std::string& to, bool aside) {
        const int err = journal_rename_keeping(dfd, from, to);
        // The copy's time becomes the delete's, so that the newest copies
        // are the ones kept (journal_keep_deleted).
        if (err == 0 && aside) {
            const timespec now[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
            utimensat(dfd, to.c_str(), now, AT_SYMLINK_NOFOLLOW);
        }
        return err;
    };
    real.step = delete_step;
    const std::string problem = move_advertisements(real, r);
    journal_sync_folder(dfd);
    delete_step("unrecord");
    journal_delete_clear(dfd);
    return problem;
}

std::vector<std::string> journal_delete_places(int dfd, const DeleteRecord& r) {
    // `now[name]` is the file that will be at `name` once it is done.
    std::map<std::string, std::string> now;
    for (int i = 0; i < r.count; i++)
        if (exists_at(dfd, advertisement_file(i)))
            now[advertisement_file(i)] = advertisement_file(i);
    if (!r.aside.empty() && exists_at(dfd, r.aside)) now[r.aside] = r.aside;
    NameOps names;
    names.exists = [&](const std::string& name) { return now.count(name) > 0; };
    names.rename = [&](const std::string& from, const std::string& to, bool) {
        if (now.count(to)) return EEXIST;
        const auto there = now.find(from);
        if (there == now.end()) return ENOENT;
        now[to] = there->second;
        now.erase(from);
        return 0;
    };
    move_advertisements(names, r);
    std::vector<std::string> files(static_cast<size_t>(r.count - 1));
    for (int i = 0; i < r.count - 1; i++) {
        const auto there = now.find(advertisement_file(i));
        if (there != now.end()) files[static_cast<size_t>(i)] = there->second;
    }
    return files;
}

namespace {

// fileNNNN.deleted or fileNNNN.deleted.K: what a delete puts aside.
bool is_deleted_copy(const std::string& name) {
    const size_t dot = name.find('.');
    if (dot == std::string::npos || !advertisement_named(std::string_view(name).substr(0, dot)))
        return false;
    const std::string_view rest = std::string_view(name).substr(dot);
    return rest == ".deleted" ||
           (rest.compare(0, 9, ".deleted.") == 0 && small_number(rest.substr(9)));
}

}  // namespace

std::vector<std::string> journal_deleted_copies(const std::string& init_path) {
    const Folder folder(init_path);
    struct Copy {
        std::string name;
        timespec mtime;
    };
    std::vector<Copy> found;
    each_name(folder.fd, [&](const char* name) {
        struct stat st;
        if (is_deleted_copy(name) && fstatat(folder.fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            found.push_back({name, st.st_mtim});
    });
    std::sort(found.begin(), found.end(), [](const Copy& a, const Copy& b) {
        if (a.mtime.tv_sec != b.mtime.tv_sec) return a.mtime.tv_sec > b.mtime.tv_sec;
        if (a.mtime.tv_nsec != b.mtime.tv_nsec) return a.mtime.tv_nsec > b.mtime.tv_nsec;
        return a.name < b.name;
    });
    std::vector<std::string> names;
    for (Copy& c : found) names.push_back(std::move(c.name));
    return names;
}

void journal_keep_deleted(int dfd, const std::string& init_path, int keep,
                          const std::string& made) {
    std::vector<std::string> copies = journal_deleted_copies(init_path);
    const auto mine = std::find(copies.begin(), copies.end(), made);
    if (mine != copies.end()) std::rotate(copies.begin(), mine, mine + 1);
    for (size_t i = static_cast<size_t>(std::max(keep, 0)); i < copies.size(); i++)
        unlinkat(dfd, copies[i].c_str(), 0);
}

// ---- the import record ----------------------------------------------------

namespace {

struct ImportRecord {
    int first = 0;
    int count = 0;
};

// The record's fields, or why it is damaged.
std::string decode_import(const std::string& text, ImportRecord& r) {
    bool ended = false;
    const std::vector<std::string> lines = split_lines(text, ended);
    if (!ended || lines.size() != 4 || lines[0] != kImportHeading || lines[3] != "end")
        return "not a whole import record";
    if (!small_number(lines[1]) || !small_number(lines[2])) return "its numbers are not numbers";
    r.first = std::stoi(lines[1]);
    r.count = std::stoi(lines[2]);
    if (r.count < 1 || r.first + r.count > kMaxRecords) return "its numbers are out of range";
    return "";
}

}  // namespace

int journal_import_write(const std::string& init_path, int first, int count) {
    const Folder folder(init_path);
    if (folder.fd < 0) return errno;
    const std::string text = std::string(kImportHeading) + "\n" + std::to_string(first) + "\n" +
                             std::to_string(count) + "\nend\n";
    return data_file_replace_at(folder.fd, kImportPart, kImportRecordName, text);
}

int journal_import_remove(const std::string& init_path) {
    const Folder folder(init_path);
    if (folder.fd < 0) return errno;
    if (unlinkat(folder.fd, kImportRecordName, 0) != 0 && errno != ENOENT) return errno;
    return journal_sync_folder(folder.fd);
}

bool journal_import_present(const std::string& init_path) {
    const Folder folder(init_path);
    return folder.fd >= 0 && exists_at(folder.fd, kImportRecordName);
}

std::string journal_import_recover(const std::string& init_path, int boards) {
    const Folder folder(init_path);
    if (folder.fd < 0 || !exists_at(folder.fd, kImportRecordName)) return "";

    auto kept = [](const std::string& why) {
        return std::string(kImportRecordName) + ": " + why +
               "; it is kept, and the advertisements past the last board with it";
    };
    // Through the data-file guard: a FIFO or a link to a device in its
    // place must not hang the start.
    const int fd = data_file_open_at(folder.fd, kImportRecordName);
    if (fd < 0) return kept(data_file_error(errno));
    std::vector<uint8_t> bytes;
    bool more = false;
    const int err = data_file_read(fd, 256, bytes, more);
    close(fd);
    if (err != 0) return kept(std::strerror(err));
    ImportRecord r;
    if (const std::string why =
            more ? "far too long" : decode_import(std::string(bytes.begin(), bytes.end()), r);
        !why.empty())
        return kept(why);

    if (boards < 0) return kept("init does not read");
    if (boards == r.first) {
        // init was not saved: the import never happened. Its rows were not
        // kept, so it cannot be finished; its advertisements are taken
        // back instead. They are ours alone: an import does not start when
        // any of those names is taken. The SysOp imports the file again.
        for (int i = r.first; i < r.first + r.count; i++)
            unlinkat(folder.fd, advertisement_file(i).c_str(), 0);
        journal_sync_folder(folder.fd);
    } else if (boards != r.first + r.count) {
        return kept("init holds " + std::to_string(boards) + " boards, neither the " +
                    std::to_string(r.first) + " before the import nor the " +
                    std::to_string(r.first + r.count) + " after it");
    }
    if (const int gone = journal_import_remove(init_path))
        return std::string(kImportRecordName) + ": " + std::strerror(gone);
    return "";
}
