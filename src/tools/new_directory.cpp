#include "tools/new_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "base/data_file.h"
#include "directory/directory_files.h"
#include "door/site_config.h"

namespace fs = std::filesystem;

const char* const kNewDirectoryConf =
    "; dialboard.conf: your BBS on the screens. Every key is optional; take\n"
    "; away the ';' before one to set it. See dialboard(1), FILES.\n"
    "[bbs]\n"
    ";name   = Harbor Lights BBS                 ; goodbye and missing-file screens\n"
    ";phone  = (555) 010-2000                    ; the same screens\n"
    ";maker  = Kept by Sam for Harbor Lights BBS ; the list's third row\n"
    ";caller = Hello {name}, {minutes} min. left ; the list's fifth row, for callers\n";

namespace {

// Copied from the sample, in this order; init and intro are written, not copied.
constexpr const char* const (&kFromSample)[2] = kPageNames;
constexpr const char* kIntro = kIntroName;
constexpr const char* kConf = kSiteConfigName;

std::string reason(int err) {
    return std::strerror(err);
}

// What has been made so far, taken away again unless kept.
struct Undo {
    std::vector<fs::path> files;
    fs::path folder;  // made here, removed when left empty
    bool keep = false;
    ~Undo() {
        if (keep) return;
        std::error_code ec;
        for (const fs::path& f : files) fs::remove(f, ec);
        if (!folder.empty()) fs::remove(folder, ec);  // only an empty folder goes
    }
};

// Writes `bytes` to a file that must not exist yet (O_EXCL: no file of
// anyone's is ever written over). Returns "" or the reason.
std::string write_new(const fs::path& path, const std::string& bytes, Undo& undo) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return path.string() + ": " + reason(errno);
    undo.files.push_back(path);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : EIO;
            close(fd);
            return path.string() + ": " + reason(err);
        }
        done += static_cast<size_t>(n);
    }
    if (close(fd) != 0) return path.string() + ": " + reason(errno);
    return "";
}

// The whole of the sample's `name`, through the data-file guard. Returns
// "" or the reason it cannot be read.
std::string read_sample(const fs::path& path, std::string& bytes) {
    const int fd = data_file_open(path.c_str());
    if (fd < 0) return path.string() + ": " + data_file_error(errno);
    std::vector<uint8_t> data;
    bool more = false;
    const int err = data_file_read(fd, kTextFileCap, data, more);
    close(fd);
    if (err != 0) return path.string() + ": " + reason(err);
    if (more) return path.string() + ": larger than a text file may be";
    bytes.assign(data.begin(), data.end());
    return "";
}

// `dir` as a shell reads it back, for the line the user may copy.
std::string shell_word(const std::string& dir) {
    const bool plain = std::all_of(dir.begin(), dir.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("_./~+-", c);
    });
    if (plain && dir.front() != '~') return dir;
    std::string quoted = "'";
    for (const char c : dir) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

std::string new_directory_intro(const std::string& bbs_name) {
    std::string name;
    for (const char ch : bbs_name)
        if (static_cast<uint8_t>(ch) >= ' ' && ch != '\x7f') name += ch;
    if (name.empty()) name = "our BBS";
    // A frame of 78 columns, the name centred in it.
    constexpr size_t kInside = 76;
    const std::string bar(kInside, '\xcd');
    const size_t left = (kInside - std::min(name.size(), kInside)) / 2;
    const std::string named = std::string(left, ' ') + name.substr(0, kInside) +
                              std::string(kInside - left - std::min(name.size(), kInside), ' ');
    const std::string frame = "\x1b[0;1;36m";
    std::string intro;
    intro += frame + " \xc9" + bar + "\xbb\r\n";
    intro += frame + " \xba\x1b[33m" + named + "\x1b[36m\xba\r\n";
    intro += frame + " \xc8" + bar + "\xbc\r\n";
    intro +=
        "\r\n"
        "\x1b[0;37m  A roster of boards worth a call, kept by \x1b[1;33m" +
        name +
        "\x1b[0;37m.\r\n"
        "\r\n"
        "\x1b[1;33m  Arrow keys\x1b[0;37m  pick one; \x1b[1;33mEnter\x1b[0;37m opens its page: who "
        "runs it, "
        "how to reach it.\r\n"
        "\x1b[1;33m  S\x1b[0;37m           narrows the roster down by topic and computer.\r\n"
        "\x1b[1;33m  Esc\x1b[0;37m         on the roster ends the visit.\r\n"
        "\x1b[0m";
    return intro;
}

NewDirectoryResult new_directory_make(const std::string& dir, const std::string& sample) {
    auto refuse = [&](const std::string& why) {
        return NewDirectoryResult{1, "dialboard: " + why + "\n"};
    };
    if (dir.empty()) return refuse("--new needs a folder");
    if (sample.empty())
        return refuse("no sample directory beside the program to take intro and the pages from");
    const fs::path folder(dir);
    std::error_code ec;

    // Every name is looked at before anything is made: a folder that
    // holds a directory, or any file we would write, is left as it is.
    std::vector<std::string> there;
    std::vector<const char*> names = {kInitName, kIntro};
    names.insert(names.end(), std::begin(kFromSample), std::end(kFromSample));
    names.push_back(kConf);
    const bool folder_exists = fs::exists(fs::symlink_status(folder, ec));
    if (folder_exists && !fs::is_directory(folder, ec))
        return refuse("'" + dir + "' is there and is not a folder; nothing made");
    for (const char* name : names)
        if (fs::exists(fs::symlink_status(folder / name, ec))) there.push_back(name);
    if (!there.empty()) {
        std::string list;
        for (size_t i = 0; i < there.size(); i++) list += (i ? ", " : "") + there[i];
        const bool has_init = there.front() == kInitName;
        return refuse("'" + dir + "' already holds " +
                      (has_init
                           ? "a directory (" + list + "); nothing changed. Use -C to run in it."
                           : list + "; nothing changed."));
    }

    // Read the sample whole first: a sample that cannot be read leaves
    // nothing behind.
    std::vector<std::pair<std::string, std::string>> files = {{kInitName, std::string(2, '\0')}};
    for (const char* name : kFromSample) {
        std::string bytes;
        if (const std::string why = read_sample(fs::path(sample) / name, bytes); !why.empty())
            return refuse("cannot read the sample's " + why);
        files.emplace_back(name, bytes);
    }
    std::string conf = kNewDirectoryConf;
    if (fs::exists(fs::symlink_status(fs::path(sample) / kConf, ec))) {
        if (const std::string why = read_sample(fs::path(sample) / kConf, conf); !why.empty())
            return refuse("cannot read the sample's " + why);
    }
    files.emplace_back(kConf, conf);
    // The introduction greets callers in the name the conf gives the BBS.
    SiteTexts site;
    if (conf != kNewDirectoryConf) site_config_read((fs::path(sample) / kConf).string(), site);
    files.emplace_back(kIntro, new_directory_intro(site.bbs_name));

    Undo undo;
    if (!folder_exists) {
        if (!fs::create_directories(folder, ec) && ec)
            return refuse("cannot make '" + dir + "': " + ec.message());
        undo.folder = folder;
    }
    for (const auto& [name, bytes] : files) {
        if (const std::string why = write_new(folder / name, bytes, undo); !why.empty())
            return refuse("cannot write " + why + "; nothing kept");
    }
    undo.keep = true;
    return {0, "Made a new directory in " + dir +
                   ": init with no boards, intro, select.0, select.1 and dialboard.conf.\n"
                   "Make them your own: intro greets your callers, dialboard.conf names your\n"
                   "BBS, select.0 and select.1 lay out the categories' two pages.\n"
                   "Run it with: dialboard -C " +
                   shell_word(dir) + "\n"};
}
