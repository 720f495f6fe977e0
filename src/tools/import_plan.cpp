#include "tools/import_plan.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "base/cp437.h"
#include "base/strings.h"
#include "base/unicode_text.h"
#include "tools/import_read.h"

namespace {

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

// Labels as a set to compare: either case, and split at ';' as a CSV
// field splits them, so that a label holding one compares the same from
// either format.
std::set<std::string> folded(const std::vector<std::string>& labels) {
    std::set<std::string> out;
    for (const std::string& l : labels)
        for (const std::string& part : import_split_labels(l)) out.insert(lower(part));
    return out;
}

// The record for `row`, or the reason it cannot be one; what was done
// to make it fit goes to `notes`.
std::string make_record(const BoardRow& row, const Categories& cats, const ImportRules& rules,
                        BbsRecord& record, std::vector<std::string>& notes) {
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
    if (name.size() > kNameMax && rules.shorten) {
        const std::string cut = import_shorten(name, kNameMax);
        notes.push_back("the name is " + std::to_string(name.size()) +
                        " characters long; cut to '" + cp437_to_utf8(cut) + "'");
        name = cut;
    }
    if (name.size() > kNameMax)
        return "the name is " + std::to_string(name.size()) + " characters long; at most " +
               std::to_string(kNameMax) + " fit";
    record_set_name(record, name);

    uint32_t from_labels[2] = {0, 0};
    const bool need_labels = !row.page0_mask || !row.page1_mask;
    for (const std::string& label : row.categories) {
        if (categories_add(cats, label, from_labels)) continue;
        const auto word = rules.category_words.find(lower(trimmed(label)));
        if (word != rules.category_words.end() && categories_add(cats, word->second, from_labels))
            continue;
        if (need_labels)
            notes.push_back("category '" + label +
                            "' matches no option of select.0 or select.1 nor a word of "
                            "dialboard.conf's [categories]; left out");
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

// The key of a row's name as its record would hold it, also for a row in
// error, so that its board is never taken for gone; "" when it has none.
std::string row_key(const BoardRow& row, const ImportRules& rules) {
    std::string name, bad;
    if (!utf8_to_cp437(row.name, name, bad)) return "";
    if (rules.shorten && name.size() > kNameMax) name = import_shorten(name, kNameMax);
    return import_name_key(name);
}

bool same_bytes(const BbsRecord& a, const BbsRecord& b) {
    uint8_t x[kRecordSize], y[kRecordSize];
    record_encode(a, x);
    record_encode(b, y);
    return std::memcmp(x, y, kRecordSize) == 0;
}

bool any_value(const std::map<std::string, std::string>& fields) {
    for (const auto& [field, value] : fields)
        if (!trimmed(value).empty()) return true;
    return false;
}

struct UpdateAndNote {
    PlannedUpdate update;
    std::string note;
};

// What a row (made into `p`) changes of board `index`, `was` now. The
// board keeps its name as the directory spells it, and its categories
// unless the row files it under some. Its advertisement is made again only
// when Dialboard made it and the row gives other contact data, or when it
// has none and the row gives something to show; a row without contact data
// says nothing about them.
UpdateAndNote plan_update(const BoardRow& row, PlannedBoard& p, size_t index, const BbsRecord& was,
                          const ImportFiles& files) {
    UpdateAndNote out;
    PlannedUpdate& u = out.update;
    u.line = row.line;
    u.index = index;
    u.record = was;
    const AttributeBlock& given = p.record.attributes;
    if (given.page0_mask != 0 || given.page1_mask != 0) {
        u.record.attributes.page0_mask = given.page0_mask;
        u.record.attributes.page1_mask = given.page1_mask;
    }
    if (row.group_mask) u.record.attributes.group_mask = *row.group_mask;
    u.record_changed = !same_bytes(u.record, was);

    const Existing now = files.existing(index);
    const std::map<std::string, std::string> contact = advertisement_contact(p.fields);
    const bool other_contact = !contact.empty() && contact != now.contact;
    if (now.kind == Existing::kOurs && other_contact) {
        u.write_ad = u.replace = true;
    } else if (now.kind == Existing::kNone && any_value(p.fields)) {
        u.write_ad = true;
    } else if (now.kind == Existing::kHandMade && other_contact) {
        out.note = board_advertisement_name(index) +
                   " was not made by Dialboard and is kept as it is, though the file gives "
                   "other contact data for the board";
    }
    if (u.write_ad) u.fields = std::move(p.fields);
    return out;
}

}  // namespace

std::string import_shorten(const std::string& name, size_t max) {
    if (name.size() <= max) return name;
    std::string cut = name.substr(0, max);
    // A blank right after the cut ends a word whole.
    if (name[max] != ' ') {
        const size_t blank = cut.find_last_of(' ');
        if (blank != std::string::npos && blank > 0) cut.resize(blank);
    }
    while (!cut.empty() && (cut.back() == ' ' || cut.back() == '-' || cut.back() == ',' ||
                            cut.back() == ':' || cut.back() == '/'))
        cut.pop_back();
    return cut.empty() ? name.substr(0, max) : cut;
}

std::string import_name_key(const std::string& name) {
    return lower(trimmed(name));
}

ImportPlan import_plan(std::vector<BoardRow> rows, const std::vector<BbsRecord>& have,
                       const Categories& cats, const std::string& folder, const ImportFiles& files,
                       const ImportRules& rules) {
    ImportPlan plan;
    const size_t first = have.size();
    plan.first = first;
    // The directory's boards by name: of two with one name, the first is
    // the one a row updates.
    std::unordered_map<std::string, size_t> by_name;
    std::unordered_set<std::string> twice;
    for (size_t i = 0; i < have.size(); i++)
        if (!by_name.emplace(import_name_key(record_name(have[i])), i).second)
            twice.insert(import_name_key(record_name(have[i])));
    std::unordered_map<std::string, int> taken_by;  // a good row's name -> its line
    std::unordered_set<std::string> in_file;        // every row's name, good or not
    std::vector<char> matched(have.size(), 0);
    int missing_ads = 0;  // named in the file but not found beside it
    int missing_line = 0;
    for (BoardRow& row : rows) {
        PlannedBoard p;
        p.line = row.line;
        std::vector<std::string> notes;
        const std::string fault = make_record(row, cats, rules, p.record, notes);
        for (std::string& n : notes) plan.notes.push_back({row.line, std::move(n)});
        const std::string key = row_key(row, rules);
        if (!key.empty()) in_file.insert(key);
        if (!fault.empty()) {
            plan.errors.push_back({row.line, fault});
            continue;
        }
        if (const auto [at, fresh] = taken_by.emplace(key, row.line); !fresh) {
            plan.errors.push_back({row.line, "the name is on line " + std::to_string(at->second) +
                                                 " already; a board is given once"});
            continue;
        }
        // Each source names the fields its own way; keep those an
        // advertisement shows, under one name each.
        for (auto& [k, value] : row.extra)
            if (const std::string field = extra_field(k); !field.empty())
                p.fields[field] = std::move(value);

        if (const auto same = by_name.find(key); same != by_name.end()) {
            matched[same->second] = 1;
            if (twice.count(key))
                plan.notes.push_back(
                    {row.line, "more than one board of the directory has this name; board " +
                                   std::to_string(same->second) + " is the one updated"});
            UpdateAndNote u = plan_update(row, p, same->second, have[same->second], files);
            if (!u.note.empty()) plan.notes.push_back({row.line, std::move(u.note)});
            if (u.update.record_changed || u.update.write_ad)
                plan.updates.push_back(std::move(u.update));
            else
                plan.unchanged++;
            row = BoardRow{};
            continue;
        }

        const std::string target = board_advertisement_name(first + plan.boards.size());
        if (files.taken(target)) {
            plan.errors.push_back({row.line, target + " is there already and would become this "
                                                      "board's advertisement; move it away first"});
            continue;
        }
        if (!row.advertisement.empty()) {
            // Only a file beside the imported one: a name with a folder in
            // it could reach anywhere.
            const AdLook look = row.advertisement.find('/') == std::string::npos
                                    ? files.look(folder + "/" + row.advertisement)
                                    : AdLook{};
            if (look.kind == AdLook::kUsable) {
                p.copy_from = folder + "/" + row.advertisement;
                p.fields.clear();
            } else if (look.kind == AdLook::kRefused) {
                plan.errors.push_back({row.line, "advertisement '" + row.advertisement +
                                                     "' is refused: " + look.why});
                continue;
            } else if (missing_ads++ == 0) {
                missing_line = row.line;
            }
        }
        row = BoardRow{};  // what it held is in the plan now, or not wanted
        plan.boards.push_back(std::move(p));
    }
    if (missing_ads > 0)
        plan.notes.push_back(
            {missing_line, std::to_string(missing_ads) +
                               (missing_ads == 1 ? " advertisement named in the file is"
                                                 : " advertisements named in the file are") +
                               " not beside it; one is made for each from the board's fields"});
    if (first + plan.boards.size() > static_cast<size_t>(kMaxRecords))
        plan.errors.push_back(
            {1, "the directory would hold more than " + std::to_string(kMaxRecords) + " boards"});
    // A board Dialboard made an advertisement for came from an import (or
    // the editor's W); one the file no longer names has gone from the list.
    for (size_t i = 0; i < have.size(); i++)
        if (!matched[i] && !in_file.count(import_name_key(record_name(have[i]))) &&
            files.existing(i).kind == Existing::kOurs)
            plan.gone.push_back(i);
    return plan;
}
