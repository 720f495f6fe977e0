#include "tools/import.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "base/cp437.h"
#include "base/data_file.h"
#include "base/strings.h"
#include "directory/directory.h"
#include "directory/store.h"
#include "directory/store_import.h"
#include "door/site_config.h"
#include "tools/archive_file.h"
#include "tools/format_name.h"
#include "tools/import_csv.h"
#include "tools/import_plan.h"
#include "tools/import_syncterm.h"
#include "tools/json_io.h"
#include "tools/nodediff.h"
#include "tools/nodelist.h"

namespace {

constexpr FormatName<ImportFormat> kFormats[] = {
    {"json", ImportFormat::kJson},
    {"csv", ImportFormat::kCsv},
    {"syncterm", ImportFormat::kSyncterm},
    {"nodelist", ImportFormat::kNodelist},
};

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && lower(s.substr(s.size() - tail.size())) == tail;
}

// A path's last part, in lower case.
std::string base_name(const std::string& path) {
    return lower(path.substr(path.rfind('/') + 1));
}

// Whether `path` is named as a weekly FidoNet file is: "nodelist.038".
bool weekly_name(const std::string& path, const std::string& stem) {
    const std::string base = base_name(path);
    const std::string head = stem + ".";
    return base.size() == head.size() + 3 && base.compare(0, head.size(), head) == 0 &&
           base.find_first_not_of("0123456789", head.size()) == std::string::npos;
}

// The kinds of member an archive is searched for, in the order they are
// preferred: the guide's syncterm.lst before its CSV, and so on.
struct MemberKind {
    const char* what;  ///< for messages
    ImportFormat format;
    bool (*is)(const std::string& path);
};

constexpr MemberKind kListMembers[] = {
    {"syncterm.lst", ImportFormat::kSyncterm,
     [](const std::string& p) { return base_name(p) == "syncterm.lst"; }},
    {"a .csv", ImportFormat::kCsv, [](const std::string& p) { return ends_with(p, ".csv"); }},
    {"a .json", ImportFormat::kJson, [](const std::string& p) { return ends_with(p, ".json"); }},
    {"a NODELIST.nnn", ImportFormat::kNodelist,
     [](const std::string& p) { return weekly_name(p, "nodelist"); }},
};

constexpr MemberKind kDiffMembers[] = {
    {"a NODEDIFF.nnn", ImportFormat::kNodelist,
     [](const std::string& p) { return weekly_name(p, "nodediff"); }},
};

// How many member names a message lists.
constexpr size_t kNamesShown = 10;

// A Mac's zip holds a shadow of each file (__MACOSX/, "._" names): never a list.
bool shadow_member(const std::string& path) {
    return path.rfind("__MACOSX/", 0) == 0 || base_name(path).rfind("._", 0) == 0;
}

struct Unpacked {
    std::string member;  ///< the member read
    ImportFormat format = ImportFormat::kAuto;
    std::string text;
    std::string error;  ///< "" when read; else the message, naming the archive
};

// The one list of `archive` (named `name`): of the first of `kinds` that
// any member is, the one member; with `format` given, only of its kind.
template <size_t N>
Unpacked unpack(const std::string& name, const std::string& archive, ImportFormat format,
                const MemberKind (&kinds)[N]) {
    Unpacked u;
    std::vector<ArchiveMember> members;
    if (const std::string why = archive_file_list(archive, members); !why.empty()) {
        // Cut short, most likely in the member last listed.
        u.error = name + ": " + (members.empty() ? "" : members.back().name + ": ") + why;
        return u;
    }
    std::string looked, held;
    for (const MemberKind& kind : kinds) {
        if (format != ImportFormat::kAuto && kind.format != format) continue;
        looked += std::string(looked.empty() ? "" : ", ") + kind.what;
        std::vector<std::string> found;
        for (const ArchiveMember& m : members)
            if (m.kind != ArchiveMember::kFolder && !shadow_member(m.name) && kind.is(m.name))
                found.push_back(m.name);
        if (found.size() > 1) {
            std::string names;
            for (const std::string& f : found) names += (names.empty() ? "" : ", ") + f;
            u.error = name + ": more than one list of a kind in it (" + names +
                      "); unpack the one to import and import it alone";
            return u;
        }
        if (found.size() == 1) {
            u.member = found[0];
            u.format = kind.format;
            if (const std::string why = archive_file_read(archive, u.member, kTextFileCap, u.text);
                !why.empty())
                u.error = name + ": " + u.member + ": " + why;
            return u;
        }
    }
    size_t shown = 0;
    for (const ArchiveMember& m : members)
        if (m.kind != ArchiveMember::kFolder && shown++ < kNamesShown)
            held += (held.empty() ? "" : ", ") + m.name;
    if (shown > kNamesShown) held += ", ...";
    u.error = name + ": no list in it to import (looked for " + looked + "); it holds " +
              (held.empty() ? std::string("no files") : held);
    return u;
}

// Makes `source.text` the list to read: the one list of an archive, and
// with a difference file, the nodelist it makes of the old one. `name` and
// `format` become the list's. Returns "" or why there is no list to read.
std::string take_list(ImportSource& source, std::string& name, ImportFormat& format) {
    if (archive_file_recognised(source.text)) {
        Unpacked u = unpack(source.name, source.text, format, kListMembers);
        std::string().swap(source.text);
        if (!u.error.empty()) return u.error;
        name = source.name + "/" + u.member;
        format = u.format;
        source.text = std::move(u.text);
    }
    if (source.diff_name.empty()) return "";
    std::string diff_name = source.diff_name;
    if (archive_file_recognised(source.diff_text)) {
        Unpacked u = unpack(source.diff_name, source.diff_text, ImportFormat::kAuto, kDiffMembers);
        if (!u.error.empty()) return u.error;
        diff_name = source.diff_name + "/" + u.member;
        source.diff_text = std::move(u.text);
    }
    NodediffResult applied = nodediff_apply(source.text, source.diff_text);
    std::string().swap(source.diff_text);
    if (!applied.error.empty())
        return diff_name + ":" + std::to_string(applied.line) + ": " + applied.error;
    // This week's list, which no file holds: named by what made it.
    name += "+" + diff_name;
    format = ImportFormat::kNodelist;
    source.text = std::move(applied.list);
    return "";
}

// What the plan is told of the files: by lstat, so that a link is seen as
// a link and never followed to whatever it points at.
const ImportFiles kRealFiles = {
    [](const std::string& name) {
        struct stat st;
        return lstat(store_path(name).c_str(), &st) == 0;  // a dangling link takes the name too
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
        const std::string file = store_path(advertisement_file(static_cast<int>(record)));
        struct stat st;
        if (lstat(file.c_str(), &st) != 0) return Existing{};
        AdvertisementInfo info = advertisement_info_of(file);
        return Existing{info.ours ? Existing::kOurs : Existing::kHandMade, std::move(info.contact)};
    },
};

}  // namespace

bool import_format_from_name(const std::string& name, ImportFormat& format) {
    return format_from_name(kFormats, name, format);
}

ImportFormat import_detect(ImportFormat format, const std::string& path, const std::string& text) {
    if (format != ImportFormat::kAuto) return format;
    if (ends_with(path, ".json")) return ImportFormat::kJson;
    if (ends_with(path, ".csv")) return ImportFormat::kCsv;
    if (ends_with(path, ".lst")) return ImportFormat::kSyncterm;
    if (weekly_name(path, "nodelist") || nodelist_recognised(text)) return ImportFormat::kNodelist;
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
    // What messages call the file: the archive's member, the difference
    // file applied.
    std::string name = source.name;
    auto error = [&](int line, const std::string& message) {
        result.errors.push_back(name + ":" + std::to_string(line) + ": " + message);
    };
    auto note = [&](int line, const std::string& message) {
        result.notes.push_back(name + ":" + std::to_string(line) + ": note: " + message);
    };
    auto stop = [&](std::string why) {
        result.errors.push_back(std::move(why));
        result.stopped = true;
        return result;
    };
    // A row left out by --keep-going is named, as well as its line.
    auto row_error = [&](const RowError& e) {
        error(e.line, source.keep_going && !e.name.empty()
                          ? "'" + e.name + "' left out: " + e.message
                          : e.message);
        result.row_faults = true;
    };

    ImportFormat format = source.format;
    if (const std::string why = take_list(source, name, format); !why.empty()) return stop(why);

    // Spreadsheets often start UTF-8 files with a byte-order mark.
    if (source.text.compare(0, 3, "\xEF\xBB\xBF") == 0) source.text.erase(0, 3);
    std::vector<RowError> faults, read_notes;
    std::vector<BoardRow> rows;
    switch (import_detect(format, name, source.text)) {
        case ImportFormat::kJson: rows = json_read_boards(source.text, faults); break;
        case ImportFormat::kSyncterm: rows = import_syncterm_read(source.text, faults); break;
        case ImportFormat::kNodelist: {
            const NodelistCrc crc = nodelist_check_crc(source.text);
            if (crc.status == NodelistCrc::kWrong && !source.keep_going)
                error(1, crc.message);
            else if (crc.status != NodelistCrc::kRight)
                note(1, crc.message);
            rows = nodelist_read_boards(source.text, faults, read_notes);
            break;
        }
        case ImportFormat::kAuto:
        case ImportFormat::kCsv: rows = import_csv_read(source.text, faults); break;
    }
    // The rows hold what is wanted of the text; a large file is not kept twice.
    std::string().swap(source.text);
    for (const RowError& f : faults) row_error(f);
    for (const RowError& n : read_notes) note(n.line, n.message);

    // The plan is made on the directory as it is under the store's lock,
    // held from reading init to the last file written.
    const size_t rows_read = rows.size();
    SiteTexts site;
    bool prune = false;
    auto plan_boards = [&](const Directory& dir) {
        ImportDecision decision;
        ImportRules rules;
        rules.shorten = source.shorten;
        // dialboard.conf's own faults are --check's to report; its words
        // are used when it reads.
        if (site_config_read(store_path(kSiteConfigName), site).ok)
            rules.category_words = site.category_words;
        ImportPlan plan = import_plan(std::move(rows), dir.records, categories_load(),
                                      source.folder, kRealFiles, rules);
        // With keep_going a row's fault leaves that row out; a directory
        // that would overflow still stops all.
        const bool fits = dir.records.size() + plan.boards.size() <= kMaxRecords;
        const bool rows_only = source.keep_going && fits;
        for (const RowError& e : plan.errors) row_error(e);
        for (const RowError& n : plan.notes) note(n.line, n.message);
        // Leaving rows out would not make room.
        if (!fits) result.row_faults = false;
        if (!result.errors.empty() && !rows_only) {
            result.stopped = true;
            return decision;
        }
        for (size_t i : plan.gone)
            result.gone.push_back(cp437_to_utf8(record_name(dir.records[i])));
        result.added = static_cast<int>(plan.boards.size());
        result.first_record = static_cast<int>(plan.first);
        result.updated = static_cast<int>(plan.updates.size());
        result.unchanged = plan.unchanged;
        for (const PlannedBoard& p : plan.boards)
            (p.copy_from.empty() ? result.made : result.copied)++;
        for (const PlannedUpdate& u : plan.updates) result.rewritten += u.write_ad ? 1 : 0;
        // A board whose row is in error, or a file cut short, would look gone.
        if (source.prune && !plan.gone.empty()) {
            if (!result.errors.empty())
                result.problems.push_back("--prune deletes nothing when rows are left out");
            else if (rows_read == 0)
                result.problems.push_back("--prune deletes nothing for a file of no boards");
        }
        prune = source.prune && result.problems.empty() && !plan.gone.empty();
        decision.write = true;
        decision.first = plan.first;
        decision.boards = std::move(plan.boards);
        decision.updates = std::move(plan.updates);
        if (prune) decision.prune = std::move(plan.gone);
        decision.keep_deleted = site.keep_deleted;
        return decision;
    };
    const ImportOutcome done = store_import(source.dry_run, plan_boards);
    switch (done.status) {
        case ImportOutcome::kDone: break;
        case ImportOutcome::kNoLock:
            return stop("cannot lock the directory: " + done.problem + "; nothing imported");
        case ImportOutcome::kUnrecovered: return stop(done.problem + "; nothing imported");
        case ImportOutcome::kHalfDone:
            return stop(
                "a change a killed copy left half done is finished by the next import or "
                "start; a dry run changes nothing, so it cannot say what an import would do");
        case ImportOutcome::kDamaged:
            return stop(done.problem + " Nothing imported; see dialboard --check.");
        case ImportOutcome::kUnreadable: return stop(done.problem);
        case ImportOutcome::kNotWritten:
            result.added = result.updated = result.unchanged = 0;
            result.made = result.copied = result.rewritten = 0;
            result.gone.clear();
            return stop(done.problem + "; nothing imported");
    }
    if (source.dry_run) {
        result.pruned = prune;
        if (prune) result.first_record -= static_cast<int>(result.gone.size());
        return result;
    }
    if (result.stopped) return result;
    result.changed = done.changed;
    if (done.changed && (result.added > 0 || result.updated > 0)) result.rewritten = done.rewritten;
    for (const std::string& p : done.problems) result.problems.push_back(p);
    for (const PrunedBoard& p : done.pruned) {
        const std::string name = cp437_to_utf8(record_name(p.record));
        if (p.result.status == ChangeStatus::kDone) {
            result.pruned = true;
            result.first_record--;  // the boards added move down with the others
            if (!p.result.rename_problem.empty())
                result.problems.push_back(p.result.rename_problem);
        } else if (p.result.status == ChangeStatus::kFailed) {
            result.problems.push_back("cannot delete '" + name + "': " + p.result.reason);
        } else {
            result.problems.push_back("'" + name +
                                      "' is kept: a directory holds one board at least");
        }
    }
    return result;
}
