#include "tools/import.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "base/cp437.h"
#include "base/strings.h"
#include "base/unicode_text.h"
#include "directory/categories.h"
#include "directory/dir_lock.h"
#include "directory/directory.h"
#include "directory/directory_change.h"
#include "directory/advertisement.h"
#include "tools/board_row.h"
#include "tools/csv.h"
#include "tools/format_name.h"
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

// The advertisement field a source's own name for it stands for; "" when
// the field is not one an advertisement shows (passwords, user names and
// whatever else a dialing directory keeps stay out).
std::string extra_field(const std::string& given) {
    static const std::map<std::string, std::string> kAliases = {
        {"sysop", "sysop"},
        {"sysop name", "sysop"},
        {"location", "location"},
        {"city", "location"},
        {"phone", "phone"},
        {"phone number", "phone"},
        {"address", "address"},
        {"host", "address"},
        {"hostname", "address"},
        {"telnet", "address"},
        {"telnet address", "address"},
        {"telnet_address", "address"},
        {"port", "port"},
        {"type", "type"},
        {"connection", "type"},
        {"connection type", "type"},
        {"connectiontype", "type"},
        {"software", "software"},
        {"bbs software", "software"},
        {"hours", "hours"},
        {"website", "website"},
        {"web", "website"},
        {"url", "website"},
        {"comment", "comment"},
        {"description", "comment"},
    };
    const auto it = kAliases.find(lower(trimmed(given)));
    return it == kAliases.end() ? "" : it->second;
}

// ---- the three readers ---------------------------------------------------

bool parse_mask_cell(const std::string& cell, std::optional<uint32_t>& mask) {
    const std::string t = trimmed(cell);
    if (t.empty()) return true;
    if (t.size() > 10 ||
        !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const unsigned long long v = std::stoull(t);
    if (v > 0xFFFFFFFFull) return false;
    mask = static_cast<uint32_t>(v);
    return true;
}

std::vector<std::string> split_labels(const std::string& cell) {
    std::vector<std::string> labels;
    std::stringstream in(cell);
    for (std::string label; std::getline(in, label, ';');)
        if (!trimmed(label).empty()) labels.push_back(trimmed(label));
    return labels;
}

std::vector<BoardRow> read_csv(const std::string& text, std::vector<RowError>& errors) {
    std::vector<BoardRow> rows;
    std::vector<CsvRecord> records;
    int bad_line = 0;
    if (!csv_parse(text, records, bad_line)) {
        errors.push_back({bad_line, "a quoted field is not closed properly"});
        return rows;
    }
    if (records.empty()) return rows;
    std::vector<std::string> columns;
    for (const std::string& c : records[0].fields) columns.push_back(lower(trimmed(c)));
    if (std::find(columns.begin(), columns.end(), "name") == columns.end()) {
        errors.push_back({records[0].line, "the header row has no 'name' column"});
        return rows;
    }
    for (size_t r = 1; r < records.size(); r++) {
        const CsvRecord& rec = records[r];
        BoardRow row;
        row.line = rec.line;
        if (rec.fields.size() > columns.size()) {
            errors.push_back({rec.line, std::to_string(rec.fields.size()) +
                                            " fields, but the header names " +
                                            std::to_string(columns.size())});
            continue;
        }
        bool ok = true;
        for (size_t i = 0; i < rec.fields.size() && ok; i++) {
            const std::string& column = columns[i];
            const std::string& cell = rec.fields[i];
            if (column == "name") {
                row.name = cell;
            } else if (column == "categories") {
                row.has_categories = true;
                row.categories = split_labels(cell);
            } else if (column == "page0_mask" || column == "page1_mask" || column == "group_mask") {
                std::optional<uint32_t>& mask = column == "page0_mask"   ? row.page0_mask
                                                : column == "page1_mask" ? row.page1_mask
                                                                         : row.group_mask;
                if (!parse_mask_cell(cell, mask)) {
                    errors.push_back(
                        {rec.line,
                         column + " '" + cell + "' is not a whole number from 0 to 4294967295"});
                    ok = false;
                }
            } else if (column == "advertisement") {
                row.advertisement = trimmed(cell);
            } else if (column != "index") {
                row.extra[column] = cell;
            }
        }
        if (ok) rows.push_back(std::move(row));
    }
    return rows;
}

// SyncTERM's dialing directory: an INI file with one section per board,
// named after it. Only the fields an advertisement can show are taken.
std::vector<BoardRow> read_syncterm(const std::string& text, std::vector<RowError>& errors) {
    std::vector<BoardRow> rows;
    std::istringstream in(text);
    int line_no = 0;
    for (std::string line; std::getline(in, line);) {
        line_no++;
        std::string t = trimmed(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        // Older files were written in the PC's own character set.
        std::string ignored, bad;
        if (!utf8_to_cp437(t, ignored, bad) && bad == "invalid UTF-8") t = cp437_to_utf8(t);
        if (t[0] == '[') {
            if (t.back() != ']') {
                errors.push_back({line_no, "a section line must end with ']'"});
                continue;
            }
            BoardRow row;
            row.line = line_no;
            row.name = t.substr(1, t.size() - 2);
            rows.push_back(std::move(row));
            continue;
        }
        const size_t eq = t.find('=');
        if (eq == std::string::npos) {
            errors.push_back({line_no, "expected 'Key=Value' or '[Board name]'"});
            continue;
        }
        if (rows.empty()) continue;  // settings before the first board belong to no board
        const std::string key = lower(trimmed(t.substr(0, eq)));
        const std::string field = key == "address"          ? "address"
                                  : key == "port"           ? "port"
                                  : key == "connectiontype" ? "type"
                                  : key == "comment"        ? "comment"
                                                            : "";
        if (!field.empty()) rows.back().extra[field] = trimmed(t.substr(eq + 1));
    }
    return rows;
}

// ---- from rows to records ------------------------------------------------

// Labels as a set to compare: either case, and split at ';' as a CSV
// field splits them, so that a label holding one compares the same from
// either format.
std::set<std::string> folded(const std::vector<std::string>& labels) {
    std::set<std::string> out;
    for (const std::string& l : labels)
        for (const std::string& part : split_labels(l)) out.insert(lower(part));
    return out;
}

// The record for `row`, or the reason it cannot be one.
std::string make_record(const BoardRow& row, const Categories& cats, BbsRecord& record) {
    std::string name, bad;
    if (trimmed(row.name).empty()) return "a board without a name";
    if (!utf8_to_cp437(row.name, name, bad)) {
        if (bad == "invalid UTF-8") return "the name is not valid UTF-8";
        return "the name holds '" + bad + "', which the PC's character set (CP437) has not";
    }
    for (unsigned char c : row.name) {
        // The PC's glyphs for these codes come as their Unicode forms
        // (☺, ♥ ...); a raw control code here is a stray tab or line end.
        if (c < 32 || c == 127) {
            char code[8];
            std::snprintf(code, sizeof code, "U+%04X", c);
            return std::string("the name holds a control character (") + code + ")";
        }
    }
    if (name.size() > kNameMax)
        return "the name is " + std::to_string(name.size()) + " characters long; at most " +
               std::to_string(kNameMax) + " fit";
    record_set_name(record, name);

    uint32_t from_labels[2] = {0, 0};
    const bool need_labels = !row.page0_mask || !row.page1_mask;
    for (const std::string& label : row.categories) {
        if (!categories_add(cats, label, from_labels) && need_labels)
            return "unknown category '" + label + "': no option of select.0 or select.1 has it";
    }
    // Both masks given as well as labels: they must tell the same story,
    // or an edit of one column in a spreadsheet would be lost in silence.
    const bool pages_read = cats.pages[0].opened && cats.pages[1].opened;
    if (!need_labels && row.has_categories && pages_read) {
        const std::vector<std::string> expected =
            categories_of(cats, *row.page0_mask, *row.page1_mask);
        if (folded(expected) != folded(row.categories))
            return "the categories and the masks disagree; give only one of them";
    }
    record.attributes.page0_mask = row.page0_mask.value_or(from_labels[0]);
    record.attributes.page1_mask = row.page1_mask.value_or(from_labels[1]);
    record.attributes.group_mask = row.group_mask.value_or(0);
    return "";
}

bool read_whole(const std::string& path, std::string& bytes) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return !in.bad();
}

// Writes a new advertisement through a temporary file, never replacing
// one. Returns "" or why it failed.
std::string write_new_file(const std::string& name, const std::string& bytes) {
    std::string tmp = name + ".XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0) return name + ": " + std::strerror(errno);
    size_t done = 0;
    int err = 0;
    while (done < bytes.size() && err == 0) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR) err = errno;
        if (n > 0) done += static_cast<size_t>(n);
    }
    if (err == 0 && fsync(fd) != 0) err = errno;
    // mkstemp makes the file for its owner alone; an advertisement is for
    // every caller, as the other files of the directory are.
    mode_t mask = umask(0);
    umask(mask);
    if (err == 0) fchmod(fd, 0666 & ~mask);
    if (close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
    if (err == 0 && link(tmp.c_str(), name.c_str()) != 0) err = errno;
    unlink(tmp.c_str());
    return err == 0 ? "" : name + ": " + std::strerror(err);
}

// The one place the directory is saved; the editor's save would take the
// directory's lock here too.
std::string save_imported(Directory& dir) {
    return directory_write("init", dir);
}

struct Planned {
    BoardRow row;
    BbsRecord record;
    std::string advertisement;  ///< the bytes to write
    bool copied = false;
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

ImportResult import_boards(const ImportSource& source) {
    ImportResult result;
    auto error = [&](int line, const std::string& message) {
        result.errors.push_back(source.name + ":" + std::to_string(line) + ": " + message);
    };
    auto note = [&](int line, const std::string& message) {
        result.notes.push_back(source.name + ":" + std::to_string(line) + ": note: " + message);
    };

    // Spreadsheets often start UTF-8 files with a byte-order mark.
    const std::string text =
        source.text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? source.text.substr(3) : source.text;
    std::vector<RowError> faults;
    std::vector<BoardRow> rows;
    switch (import_detect(source.format, source.name, text)) {
        case ImportFormat::kJson: rows = json_read_boards(text, faults); break;
        case ImportFormat::kSyncterm: rows = read_syncterm(text, faults); break;
        case ImportFormat::kAuto:
        case ImportFormat::kCsv: rows = read_csv(text, faults); break;
    }
    for (const RowError& f : faults) error(f.line, f.message);

    // Other nodes may be using the directory: hold it from reading init to
    // the last file written, as the editor's changes do, after finishing a
    // delete that a killed copy left half done.
    const DirLock lock = dir_lock("init", LockMode::kExclusive, [] {
        std::fputs("dialboard: waiting for another node to finish with the directory\n", stderr);
    });
    if (!lock.held()) {
        result.errors.push_back("cannot lock the directory: " + lock.problem +
                                "; nothing imported");
        return result;
    }
    if (const std::string problem = directory_recover("init"); !problem.empty()) {
        result.errors.push_back(problem + "; nothing imported");
        return result;
    }
    Directory dir;
    const DirectoryLoad load = directory_read("init", dir);
    if (load.status == LoadStatus::kDamaged) {
        result.errors.push_back(load.problem + " Nothing imported; see dialboard --check.");
        return result;
    }
    if (load.status == LoadStatus::kMissing && access("init", F_OK) == 0) {
        result.errors.push_back(load.problem);
        return result;
    }
    const Categories cats = categories_load();

    std::vector<Planned> plan;
    const size_t first = dir.records.size();
    int missing_ads = 0;  // named in the file but not found beside it
    int missing_line = 0;
    for (BoardRow& row : rows) {
        // Each source names the fields its own way; keep those an
        // advertisement shows, under one name each.
        std::map<std::string, std::string> extra;
        for (const auto& [key, value] : row.extra)
            if (const std::string field = extra_field(key); !field.empty()) extra[field] = value;
        row.extra = std::move(extra);
        Planned p;
        const std::string fault = make_record(row, cats, p.record);
        if (!fault.empty()) {
            error(row.line, fault);
            continue;
        }
        const std::string target = board_advertisement_name(first + plan.size());
        if (access(target.c_str(), F_OK) == 0) {
            error(row.line, target +
                                " is there already and would become this board's "
                                "advertisement; move it away first");
            continue;
        }
        if (!row.advertisement.empty()) {
            const std::string own = source.folder + "/" + row.advertisement;
            if (row.advertisement.find('/') == std::string::npos &&
                read_whole(own, p.advertisement)) {
                p.copied = true;
            } else if (missing_ads++ == 0) {
                missing_line = row.line;
            }
        }
        if (!p.copied) {
            p.advertisement = advertisement_make(record_name(p.record), row.extra);
        }
        p.row = std::move(row);
        plan.push_back(std::move(p));
    }
    if (missing_ads > 0)
        note(missing_line, std::to_string(missing_ads) +
                               (missing_ads == 1 ? " advertisement named in the file is"
                                                 : " advertisements named in the file are") +
                               " not beside it; one is made for each from the board's fields");
    if (first + plan.size() > static_cast<size_t>(kMaxRecords))
        error(1, "the directory would hold more than " + std::to_string(kMaxRecords) + " boards");
    if (!result.errors.empty() || plan.empty()) return result;

    std::vector<std::string> written;
    auto undo = [&] {
        for (const std::string& f : written) unlink(f.c_str());
    };
    for (size_t i = 0; i < plan.size(); i++) {
        const std::string file = board_advertisement_name(first + i);
        if (const std::string why = write_new_file(file, plan[i].advertisement); !why.empty()) {
            undo();
            result.errors.push_back("cannot write " + why + "; nothing imported");
            return result;
        }
        written.push_back(file);
        dir.records.push_back(plan[i].record);
        (plan[i].copied ? result.copied : result.made)++;
    }
    if (const std::string why = save_imported(dir); !why.empty()) {
        undo();
        result.errors.push_back("cannot save init: " + why + "; nothing imported");
        result.made = result.copied = 0;
        return result;
    }
    result.added = static_cast<int>(plan.size());
    result.first_record = static_cast<int>(first);
    return result;
}
