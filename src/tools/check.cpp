#include "tools/check.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>

#include "base/cp437.h"
#include "base/data_file.h"
#include "directory/categories.h"
#include "directory/directory.h"
#include "directory/store.h"
#include "door/site_config.h"
#include "tools/board_row.h"

namespace {

constexpr size_t kLongestLine = 37;  // the menu reads 38 characters, line end included

struct Checker {
    std::vector<Finding> findings;
    void error(const std::string& file, int line, const std::string& message) {
        findings.push_back({file, line, true, message});
    }
    void note(const std::string& file, int line, const std::string& message,
              const std::string& kind = "", const std::string& place = "") {
        findings.push_back({file, line, false, message, kind, place});
    }
};

// What a grouped line calls the notes of each kind.
struct NoteGroup {
    const char* kind;
    const char* what;
};

constexpr NoteGroup kNoteGroups[] = {
    {kNoteUnusedOption, "options that no board has"},
    {kNoteMaskZero, "options of mask 0, where the arrow never stops"},
    {kNoteNoMatch, "boards that match no option, listed only when nothing is ticked"},
    {kNoteNoAdvertisement, "boards without an advertisement"},
    {kNoteStray, "advertisements of no board"},
};

// How many places a grouped line names.
constexpr size_t kPlacesNamed = 3;

// Names and labels are held in CP437 while the report is UTF-8, so they are converted on the way
// into a message.
std::string quoted(const std::string& cp437) {
    return "'" + cp437_to_utf8(cp437) + "'";
}

// True when the directory's file `name` exists; an error when it is
// something other than a regular file, which the program would fail to
// read or hang on.
bool present(Checker& c, const std::string& name) {
    struct stat st;
    if (stat(store_path(name).c_str(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) {
        c.error(name, 0, "not a regular file");
        return false;
    }
    return true;
}

bool check_init(Checker& c, const DirectoryLoad& load) {
    if (!present(c, kInitName)) {
        struct stat st;
        if (stat(store_path(kInitName).c_str(), &st) != 0)
            c.error(kInitName, 0, "missing: the program cannot start");
        return false;
    }
    if (load.status == LoadStatus::kMissing) {
        c.error(kInitName, 0, load.problem);
        return false;
    }
    if (load.status == LoadStatus::kDamaged) c.error(kInitName, 0, load.problem);
    return true;
}

// The copies of deleted advertisements a SysOp may want back, or to know
// of: how many there are, and how many a delete keeps.
void check_deleted_copies(Checker& c) {
    const std::vector<std::string> copies = store_deleted_copies();
    if (copies.empty()) return;
    SiteTexts site;
    site_config_read(store_path(kSiteConfigName), site);
    const int keep = site.keep_deleted < 0 ? kKeepDeletedDefault : site.keep_deleted;
    c.note(copies.front(), 0,
           std::to_string(copies.size()) + (copies.size() == 1 ? " copy" : " copies") +
               " of deleted advertisements (fileNNNN.deleted...), this the newest; a delete "
               "keeps the newest " +
               std::to_string(keep) + " (dialboard.conf [directory] keep_deleted)");
}

void check_lines(Checker& c, const std::string& file, const PageFile& scan) {
    for (const PageLongLine& l : scan.long_lines) {
        std::string message = "line of " + std::to_string(l.length) + " characters; at most " +
                              std::to_string(kLongestLine) +
                              " are read as one line, the rest as a line of its own";
        // broken_entry is a line number, with 0 meaning that the long line broke no entry.
        if (l.broken_entry != 0)
            message += ", which breaks the entry at line " + std::to_string(l.broken_entry) +
                       " and the ones after it";
        c.error(file, l.line, message);
    }
}

void check_options(Checker& c, const std::string& file, const PageFile& scan) {
    bool column_used[2] = {false, false};
    for (const PageOption& o : scan.options) {
        if (!o.on_screen()) {
            const std::string where = o.row ? " is on row " + std::to_string(*o.row)
                                            : std::string(" has a row too large");
            c.error(file, o.line,
                    "option " + quoted(o.label) + where + ", outside 1-25; it is not shown");
            continue;
        }
        if (!o.mask_plain) {
            c.error(file, o.line + 1,
                    "mask '" + cp437_to_utf8(o.mask_text) + "' of option " + quoted(o.label) +
                        " is not a plain number below 2^32; it is read as " +
                        std::to_string(o.mask));
        } else if (o.mask == 0) {
            c.note(file, o.line + 1,
                   "option " + quoted(o.label) + " has mask 0: the arrow never stops on it",
                   kNoteMaskZero);
        }
        if (o.mask != 0) column_used[o.column] = true;
    }
    // End reaches the left column and Home the right one on every page; a
    // column without an option leaves them nowhere to go.
    static const char* const kSide[2] = {"left", "right"};
    for (int column = 0; column < 2; column++) {
        if (column_used[column]) continue;
        const int line = scan.marker_line[column] ? scan.marker_line[column] : 1;
        c.error(file, line,
                std::string("the ") + kSide[column] +
                    " column has no option, yet the arrow can be moved to it");
    }
}

void check_boards(Checker& c, const Directory& dir, const Categories& cats,
                  const AdvertisementPlaces& places) {
    uint32_t offered[2] = {0, 0};
    for (const PageFile& scan : cats.pages)
        for (const PageOption& o : scan.options)
            if (o.on_screen()) offered[o.page] |= o.mask;

    for (size_t i = 0; i < dir.records.size(); i++) {
        const BbsRecord& r = dir.records[i];
        const std::string label = "board " + std::to_string(i) + " " + quoted(record_name(r));
        const bool pages_read = cats.pages[0].opened && cats.pages[1].opened;
        if (pages_read && (r.attributes.page0_mask & offered[0]) == 0 &&
            (r.attributes.page1_mask & offered[1]) == 0) {
            c.note(kInitName, 0,
                   label + " matches no option; it is listed only when nothing is ticked",
                   kNoteNoMatch, "board " + std::to_string(i));
        }
        std::string ad = places.file(static_cast<int>(i));
        struct stat st;
        if (ad.empty() || stat(store_path(ad).c_str(), &st) != 0)
            c.note(advertisement_file(static_cast<int>(i)), 0, label + " has no advertisement",
                   kNoteNoAdvertisement, "board " + std::to_string(i));
        else
            present(c, ad);
    }

    for (const PageFile& scan : cats.pages) {
        for (const PageOption& o : scan.options) {
            if (!o.on_screen() || o.mask == 0) continue;
            const bool used =
                std::any_of(dir.records.begin(), dir.records.end(), [&](const BbsRecord& r) {
                    const uint32_t m =
                        o.page == 0 ? r.attributes.page0_mask : r.attributes.page1_mask;
                    return (m & o.mask) != 0;
                });
            if (!used)
                c.note(kPageNames[o.page], o.line, "no board has option " + quoted(o.label),
                       kNoteUnusedOption);
        }
    }
}

// Files named like advertisements that no board's number reaches.
void check_strays(Checker& c, size_t count) {
    DIR* d = opendir(store_folder().c_str());
    if (!d) return;
    std::set<std::string> strays;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (!advertisement_named(name)) continue;
        const int board = advertisement_number(name);
        if (board < 0 || static_cast<size_t>(board) >= count) strays.insert(name);
    }
    closedir(d);
    for (const std::string& name : strays) c.note(name, 0, "advertisement of no board", kNoteStray);
}

// A directory whose dialboard.conf names no board of its own sends its
// callers' new advertisements, on the goodbye and the missing-file screen,
// to the program's own example board.
void check_bbs_named(Checker& c) {
    SiteTexts site;
    if (!site_config_read(store_path(kSiteConfigName), site).ok || !site.bbs_name.empty()) return;
    c.note(kSiteConfigName, 0,
           "[bbs] name and phone are not set: the goodbye and the missing-file screen ask "
           "callers to send new advertisements to the program's example, Quillhaven BBS at " +
               site.phone + "; set them to the board that collects yours");
}

// The sample's introduction, copied into a directory of real boards, tells
// every caller that they are made up.
void check_intro(Checker& c) {
    const int fd = data_file_open(store_path(kIntroName).c_str());
    if (fd < 0) return;
    std::vector<uint8_t> bytes;
    bool more = false;
    const int err = data_file_read(fd, kTextFileCap, bytes, more);
    close(fd);
    if (err != 0) return;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const size_t at = text.find(kSampleIntroMark);
    if (at == std::string_view::npos) return;
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
    c.note(kIntroName, line,
           std::string("still the sample's introduction, which tells callers that every board "
                       "is ") +
               kSampleIntroMark + "; write one of your own");
}

// A finding as the report prints it, line end included.
std::string finding_line(const Finding& f) {
    std::string out = f.file;
    if (f.line > 0) out += ":" + std::to_string(f.line);
    out += f.error ? ": error: " : ": note: ";
    return out + f.message + "\n";
}

std::string place_of(const Finding& f) {
    if (!f.place.empty()) return f.place;
    return f.line > 0 ? f.file + ":" + std::to_string(f.line) : f.file;
}

const char* group_words(const std::string& kind) {
    for (const NoteGroup& g : kNoteGroups)
        if (kind == g.kind) return g.what;
    return "notes of one kind";
}

// The notes, each kind of which there are several in one line, at the
// place of its first.
std::string grouped_notes(const std::vector<Finding>& findings) {
    std::vector<std::pair<std::string, std::vector<const Finding*>>> groups;
    for (const Finding& f : findings) {
        if (f.error) continue;
        auto same = std::find_if(groups.begin(), groups.end(), [&](const auto& g) {
            return !f.kind.empty() && g.first == f.kind;
        });
        if (same == groups.end())
            groups.push_back({f.kind, {&f}});
        else
            same->second.push_back(&f);
    }
    std::string out;
    for (const auto& [kind, notes] : groups) {
        if (notes.size() == 1) {
            out += finding_line(*notes.front());
            continue;
        }
        out += "note: " + std::to_string(notes.size()) + " " + group_words(kind) + ": ";
        const size_t named = std::min(notes.size(), kPlacesNamed);
        for (size_t i = 0; i < named; i++) {
            if (i > 0) out += i + 1 == named && named == notes.size() ? " and " : ", ";
            out += place_of(*notes[i]);
        }
        if (notes.size() > named)
            out += " and " + std::to_string(notes.size() - named) + " more (--verbose lists each)";
        out += "\n";
    }
    return out;
}

// Every check of one version of the directory.
void check_snapshot(Checker& c, const DirectorySnapshot& snap) {
    const Directory& dir = snap.directory;
    const bool have_init = check_init(c, snap.load);
    Categories cats;
    for (int page = 0; page < 2; page++) {
        const std::string file = kPageNames[page];
        struct stat st;
        if (stat(store_path(file).c_str(), &st) != 0) {
            c.error(file, 0, "missing: the selection menu cannot show this page");
            continue;
        }
        if (!present(c, file)) continue;
        cats.pages[page] = page_file_read(store_path(file), page);
        if (!cats.pages[page].opened) {
            c.error(file, 0, "does not open: " + cats.pages[page].error);
            continue;
        }
        check_lines(c, file, cats.pages[page]);
        check_options(c, file, cats.pages[page]);
    }
    struct stat st;
    if (stat(store_path(kIntroName).c_str(), &st) != 0)
        c.error(kIntroName, 0, "missing: the program shows its incomplete-copy screen at start");
    else if (present(c, kIntroName))
        check_intro(c);
    // The advertisements past the last board are then an import's, half
    // written; the next start that takes the lock takes them back.
    if (snap.import_pending)
        c.error(kImportRecordName, 0,
                "an import was cut short; the next start (a session or --import) takes it back");
    if (have_init) {
        const AdvertisementPlaces& places = snap.places;
        if (!places.problem.empty()) c.error(kDeleteRecordName, 0, places.problem);
        if (places.pending)
            c.error(kDeleteRecordName, 0,
                    "a delete a killed copy left is not finished: some advertisements still "
                    "carry their number from before it; the next start of the program that "
                    "may change the directory completes it");
        check_boards(c, dir, cats, places);
        check_strays(c, dir.records.size());
        check_deleted_copies(c);
    }
    check_bbs_named(c);
}

}  // namespace

std::vector<Finding> check_directory() {
    Checker c;
    // One version of the directory: beside an import or a delete, as it was
    // before or is after, never between. The lock is held until the check
    // is over, so that the files looked at are the ones the snapshot pairs.
    store_read([&](const DirectorySnapshot& snap) { check_snapshot(c, snap); });
    return c.findings;
}

std::string check_report(const std::vector<Finding>& findings, bool verbose) {
    std::string out;
    size_t errors = 0;
    // Every error, first, so that no note hides one.
    for (const Finding& f : findings) {
        if (!f.error && !verbose) continue;
        out += finding_line(f);
        errors += f.error;
    }
    if (!verbose) out += grouped_notes(findings);
    const size_t notes = findings.size() - errors;
    if (findings.empty()) return "No problems found.\n";
    out += std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") +
           std::to_string(notes) + (notes == 1 ? " note.\n" : " notes.\n");
    return out;
}

bool check_failed(const std::vector<Finding>& findings) {
    // Notes alone do not fail the check, and neither does an empty list.
    return std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.error; });
}
