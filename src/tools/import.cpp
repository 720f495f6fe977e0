#include "tools/import.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "base/cp437.h"
#include "base/data_file.h"
#include "base/strings.h"
#include "directory/dir_lock.h"
#include "directory/directory.h"
#include "directory/directory_change.h"
#include "directory/import_record.h"
#include "door/site_config.h"
#include "tools/format_name.h"
#include "tools/import_plan.h"
#include "tools/import_read.h"
#include "tools/json_io.h"

namespace {

constexpr FormatName<ImportFormat> kFormats[] = {
    {"json", ImportFormat::kJson},
    {"csv", ImportFormat::kCsv},
    {"syncterm", ImportFormat::kSyncterm},
};

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && lower(s.substr(s.size() - tail.size())) == tail;
}

// What the plan is told of the files: by lstat, so that a link is seen as
// a link and never followed to whatever it points at.
const ImportFiles kRealFiles = {
    [](const std::string& name) {
        struct stat st;
        return lstat(name.c_str(), &st) == 0;  // a dangling link takes the name too
    },
    [](const std::string& path) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) return AdLook{};
        if (S_ISLNK(st.st_mode)) return AdLook{AdLook::kRefused, "a symbolic link"};
        if (!S_ISREG(st.st_mode)) return AdLook{AdLook::kRefused, "not a regular file"};
        if (static_cast<uint64_t>(st.st_size) > kTextFileCap)
            return AdLook{AdLook::kRefused,
                          "larger than " + std::to_string(kTextFileCap >> 20) + " MiB"};
        return AdLook{AdLook::kUsable, ""};
    },
    [](size_t record) {
        const std::string file = advertisement_file(static_cast<int>(record));
        struct stat st;
        if (lstat(file.c_str(), &st) != 0) return Existing{};
        AdvertisementInfo info = advertisement_info_of(file);
        return Existing{info.ours ? Existing::kOurs : Existing::kHandMade, std::move(info.contact)};
    },
};

// Deletes the boards `gone` (numbers in `dir`, none of them added or
// moved by the import) through the editor's delete, under the import's
// lock: each advertisement goes aside and the later ones move down a
// number. From the last, so that the numbers of the others still hold.
void prune_gone(const std::vector<size_t>& gone, Directory& dir, int keep_deleted,
                ImportResult& result) {
    DirectoryStamp stamp = directory_stamp("init");
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
        const std::string name = cp437_to_utf8(record_name(dir.records[*it]));
        DirectoryChange change;
        change.kind = ChangeKind::kDelete;
        change.index = static_cast<int>(*it);
        change.chosen = dir.records[*it];
        change.keep_deleted = keep_deleted;
        const ChangeResult r = directory_change_held("init", dir, stamp, change);
        if (r.status == ChangeStatus::kDone) {
            result.changed = true;
            result.pruned = true;
            result.first_record--;  // the boards added move down with the others
            if (!r.rename_problem.empty()) result.problems.push_back(r.rename_problem);
        } else if (r.status == ChangeStatus::kFailed) {
            result.problems.push_back("cannot delete '" + name + "': " + r.reason);
        } else {
            result.problems.push_back("'" + name +
                                      "' is kept: a directory holds one board at least");
        }
    }
}

}  // namespace

bool import_format_from_name(const std::string& name, ImportFormat& format) {
    return format_from_name(kFormats, name, format);
}

ImportFormat import_detect(ImportFormat format, const std::string& path, const std::string& text) {
    if (format != ImportFormat::kAuto) return format;
    if (ends_with(path, ".json")) return ImportFormat::kJson;
    if (ends_with(path, ".csv")) return ImportFormat::kCsv;
    if (ends_with(path, ".lst")) return ImportFormat::kSyncterm;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::string t = trimmed(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t[0] == '{') return ImportFormat::kJson;
        if (t[0] == '[') {
            // "[" alone, "[{" or "[]" open a JSON array; "[Name]" a board.
            const std::string rest = trimmed(t.substr(1));
            if (rest.empty() || rest[0] == '{' || rest[0] == ']') return ImportFormat::kJson;
            return ImportFormat::kSyncterm;
        }
        return ImportFormat::kCsv;
    }
    return ImportFormat::kCsv;
}

ImportResult import_boards(ImportSource source) {
    ImportResult result;
    auto error = [&](int line, const std::string& message) {
        result.errors.push_back(source.name + ":" + std::to_string(line) + ": " + message);
    };

    // Spreadsheets often start UTF-8 files with a byte-order mark.
    if (source.text.compare(0, 3, "\xEF\xBB\xBF") == 0) source.text.erase(0, 3);
    std::vector<RowError> faults;
    std::vector<BoardRow> rows;
    switch (import_detect(source.format, source.name, source.text)) {
        case ImportFormat::kJson: rows = json_read_boards(source.text, faults); break;
        case ImportFormat::kSyncterm: rows = import_read_syncterm(source.text, faults); break;
        case ImportFormat::kAuto:
        case ImportFormat::kCsv: rows = import_read_csv(source.text, faults); break;
    }
    // The rows hold what is wanted of the text; a large file is not kept twice.
    std::string().swap(source.text);
    for (const RowError& f : faults) error(f.line, f.message);

    // Other nodes may be using the directory: hold it from reading init to
    // the last file written, as the editor's changes do, after finishing a
    // delete or taking back an import that a killed copy left half done. A
    // dry run only reads, under the shared lock when there is a lock file.
    const auto waiting = [] {
        std::fputs("dialboard: waiting for another node to finish with the directory\n", stderr);
    };
    DirLock lock = dir_lock("init", source.dry_run ? LockMode::kShared : LockMode::kExclusive,
                            waiting, !source.dry_run);
    // An import that changes nothing leaves the folder as it found it: a
    // lock file it made goes again, under the lock still.
    struct Unmake {
        DirLock& lock;
        const ImportResult& result;
        ~Unmake() {
            if (!result.changed) dir_lock_unmake(lock, "init");
        }
    } const unmake{lock, result};
    if (source.dry_run) {
        if (import_record_present("init") || access(kDeleteRecordName, F_OK) == 0) {
            result.errors.push_back(
                "a change a killed copy left half done is finished by the next import or "
                "start; a dry run changes nothing, so it cannot say what an import would do");
            result.stopped = true;
            return result;
        }
    } else if (!lock.held()) {
        result.errors.push_back("cannot lock the directory: " + lock.problem +
                                "; nothing imported");
        result.stopped = true;
        return result;
    } else if (const std::string problem = directory_recover("init"); !problem.empty()) {
        result.errors.push_back(problem + "; nothing imported");
        result.stopped = true;
        return result;
    }
    Directory dir;
    const DirectoryLoad load = directory_read("init", dir);
    if (load.status == LoadStatus::kDamaged) {
        result.errors.push_back(load.problem + " Nothing imported; see dialboard --check.");
        result.stopped = true;
        return result;
    }
    if (load.status == LoadStatus::kMissing && access("init", F_OK) == 0) {
        result.errors.push_back(load.problem);
        result.stopped = true;
        return result;
    }

    ImportRules rules;
    rules.shorten = source.shorten;
    SiteTexts site;
    // dialboard.conf's own faults are --check's to report; its words are
    // used when it reads.
    if (site_config_read("dialboard.conf", site).ok) rules.category_words = site.category_words;
    const size_t rows_read = rows.size();
    const ImportPlan plan = import_plan(std::move(rows), dir.records, categories_load(),
                                        source.folder, kRealFiles, rules);
    // With keep_going a row's fault leaves that row out; a directory that
    // would overflow still stops all.
    const bool rows_only =
        source.keep_going && dir.records.size() + plan.boards.size() <= kMaxRecords;
    for (const RowError& e : plan.errors) error(e.line, e.message);
    for (const RowError& n : plan.notes)
        result.notes.push_back(source.name + ":" + std::to_string(n.line) + ": note: " + n.message);
    if (!result.errors.empty() && !rows_only) {
        result.stopped = true;
        return result;
    }

    for (size_t i : plan.gone) result.gone.push_back(cp437_to_utf8(record_name(dir.records[i])));
    result.added = static_cast<int>(plan.boards.size());
    result.first_record = static_cast<int>(plan.first);
    result.updated = static_cast<int>(plan.updates.size());
    result.unchanged = plan.unchanged;
    for (const PlannedBoard& p : plan.boards) (p.copy_from.empty() ? result.made : result.copied)++;
    for (const PlannedUpdate& u : plan.updates) result.rewritten += u.write_ad ? 1 : 0;
    // A board whose row is in error, or a file cut short, would look gone.
    if (source.prune && !plan.gone.empty()) {
        if (!result.errors.empty())
            result.problems.push_back("--prune deletes nothing when rows are left out");
        else if (rows_read == 0)
            result.problems.push_back("--prune deletes nothing for a file of no boards");
    }
    const bool prune = source.prune && result.problems.empty() && !plan.gone.empty();
    if (source.dry_run) {
        result.pruned = prune;
        if (prune) result.first_record -= static_cast<int>(plan.gone.size());
        return result;
    }

    if (!plan.boards.empty() || !plan.updates.empty()) {
        const ImportCommit done = import_commit(plan, dir, "init");
        if (!done.error.empty()) {
            result.errors.push_back(done.error + "; nothing imported");
            result.added = result.updated = result.unchanged = 0;
            result.made = result.copied = result.rewritten = 0;
            result.gone.clear();
            result.stopped = true;
            return result;
        }
        result.changed = true;
        result.rewritten = done.rewritten;
        for (const std::string& p : done.problems) result.problems.push_back(p);
    }
    if (prune) prune_gone(plan.gone, dir, site.keep_deleted, result);
    return result;
}
