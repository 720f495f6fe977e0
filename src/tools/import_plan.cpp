#include "tools/import_plan.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "base/cp437.h"
#include "base/strings.h"
#include "base/unicode_text.h"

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
        {"telephone", "phone"},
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
        {"fidonet", "fidonet"},
        {"fidonet address", "fidonet"},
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
        for (const std::string& part : board_split_labels(l)) out.insert(lower(part));
    return out;
}

// Whether `tag` is an option's label (any case), or a word of
// dialboard.conf's [categories] for one; its masks ORed into `masks` if so.
bool match_tag(const std::string& tag, const Categories& cats, const ImportRules& rules,
               uint32_t masks[2]) {
    if (categories_add(cats, tag, masks)) return true;
    const auto word = rules.category_words.find(lower(trimmed(tag)));
    return word != rules.category_words.end() && categories_add(cats, word->second, masks);
}

// No label spans more pieces between commas than this, nor more characters.
constexpr size_t kTagPiecesMax = 8;
constexpr size_t kTagMax = 80;

// Files a board under the tags of `cell`: a label, or tags divided by
// commas ("bbs, telnet, amiga"). The longest run of pieces that matches
// as a whole is one tag, so a label that holds a comma ("Family
// friendly, kids welcome") is still found. The tags that match nothing go
// to `unmatched`.
void match_tags(const std::string& cell, const Categories& cats, const ImportRules& rules,
                uint32_t masks[2], std::vector<std::string>& unmatched) {
    std::vector<size_t> starts = {0};  // where each piece starts; a comma before each but the first
    for (size_t comma = cell.find(','); comma != std::string::npos;
         comma = cell.find(',', comma + 1))
        starts.push_back(comma + 1);
    const size_t pieces = starts.size();
    const auto piece_end = [&](size_t j) {
        return j + 1 < pieces ? starts[j + 1] - 1 : cell.size();
    };
    for (size_t i = 0; i < pieces;) {
        size_t matched_to = 0;  // one past the last piece of the run that matched
        for (size_t j = std::min(pieces, i + kTagPiecesMax); j > i; j--) {
            const std::string run = trimmed(cell.substr(starts[i], piece_end(j - 1) - starts[i]));
            if (run.size() > kTagMax || run.empty()) continue;
            if (match_tag(run, cats, rules, masks)) {
                matched_to = j;
                break;
            }
        }
        if (matched_to > 0) {
            i = matched_to;
            continue;
        }
        const std::string piece = trimmed(cell.substr(starts[i], piece_end(i) - starts[i]));
        if (!piece.empty()) unmatched.push_back(piece);
        i++;
    }
}

// The record for `row`, or the reason it cannot be one; what was done
// to make it fit goes to `notes`, the tags that match no option to
// `unmatched`.
std::string make_record(const BoardRow& row, const Categories& cats, const ImportRules& rules,
                        BbsRecord& record, std::vector<std::string>& notes,
                        std::vector<std::string>& unmatched) {
    // Blanks around a name are no part of it, in any format.
    const std::string given = trimmed(row.name);
    std::string name, bad;
    if (given.empty()) return "a board without a name";
    if (!utf8_to_cp437(given, name, bad)) {
        if (bad == "invalid UTF-8") return "the name is not valid UTF-8";
        return "the name holds '" + bad + "', which the PC's character set (CP437) has not";
    }
    for (unsigned char c : given) {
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
        return "the name '" + given + "' is " + std::to_string(name.size()) +
               " characters long; at most " + std::to_string(kNameMax) +
               " fit (--shorten cuts such names at a word boundary, --keep-going imports the "
               "other boards)";
    record_set_name(record, name);

    uint32_t from_labels[2] = {0, 0};
    const bool need_labels = !row.page0_mask || !row.page1_mask;
    std::vector<std::string> missed;
    for (const std::string& label : row.categories)
        match_tags(label, cats, rules, from_labels, missed);
    for (const std::string& tag : row.tags) match_tags(tag, cats, rules, from_labels, missed);
    if (need_labels) unmatched = std::move(missed);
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
    if (!utf8_to_cp437(trimmed(row.name), name, bad)) return "";
    if (rules.shorten && name.size() > kNameMax) name = import_shorten(name, kNameMax);
    return import_name_key(name);
}

bool any_value(const std::map<std::string, std::string>& fields) {
    for (const auto& [field, value] : fields)
        if (!trimmed(value).empty()) return true;
    return false;
}

// A FidoNet address as two are compared: blanks around it dropped, any case.
std::string fidonet_key(const std::string& address) {
    return lower(trimmed(address));
}

struct UpdateAndNote {
    PlannedUpdate update;
    std::string note;
};

// What a row (made into `p`) changes of board `index`, `was` now. The
// board keeps its name as the directory spells it, and its categories
// unless the row files it under some. Its advertisement is made again only
// when Dialboard made it and the row gives other data for the fields it
// shows, or when it has none and the row gives something to show. A field
// the row gives (a column or key of the file's, empty or not) is the
// file's word on it; one it does not give stays as the advertisement has
// it, so that a guide's syncterm.lst after its CSV loses nothing the CSV
// told.
UpdateAndNote plan_update(const BoardRow& row, PlannedBoard& p, size_t index, const BbsRecord& was,
                          const Existing& now) {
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
    u.record_changed = !(u.record == was);

    if (now.kind == Existing::kOurs) {
        std::map<std::string, std::string> merged = now.contact;
        for (const auto& [field, value] : p.fields) merged[field] = value;
        if (advertisement_contact(merged) != now.contact) {
            u.write_ad = u.replace = true;
            u.fields = std::move(merged);
        }
    } else if (now.kind == Existing::kNone && any_value(p.fields)) {
        u.write_ad = true;
        u.fields = std::move(p.fields);
    } else if (now.kind == Existing::kHandMade && !advertisement_contact(p.fields).empty()) {
        out.note = advertisement_file(static_cast<int>(index)) +
                   " was not made by Dialboard and is kept as it is, though the file gives "
                   "other contact data for the board";
    }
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
    // What each board's advertisement is, asked once.
    std::vector<std::optional<Existing>> known(have.size());
    const auto existing = [&](size_t i) -> const Existing& {
        if (!known[i]) known[i] = files.existing(i);
        return *known[i];
    };
    // The directory's boards by name: of two with one name, the first is
    // the one a row updates.
    std::unordered_map<std::string, size_t> by_name;
    std::unordered_set<std::string> twice;
    for (size_t i = 0; i < have.size(); i++)
        if (!by_name.emplace(import_name_key(record_name(have[i])), i).second)
            twice.insert(import_name_key(record_name(have[i])));
    // Every row's FidoNet address, good row or not. A file that gives any
    // (a nodelist) matches boards by the address their advertisement
    // carries before their name: a nodelist names many systems alike.
    std::vector<std::string> addresses;
    std::unordered_set<std::string> addresses_in_file;
    for (const BoardRow& row : rows) {
        std::string address;
        for (const auto& [k, value] : row.extra)
            if (extra_field(k) == "fidonet") address = fidonet_key(value);
        if (!address.empty()) addresses_in_file.insert(address);
        addresses.push_back(std::move(address));
    }
    const bool by_address = !addresses_in_file.empty();
    std::unordered_map<std::string, size_t> by_fidonet;
    const auto address_of = [&](size_t i) {
        const auto it = existing(i).contact.find("fidonet");
        return it == existing(i).contact.end() ? std::string() : fidonet_key(it->second);
    };
    if (by_address)
        for (size_t i = 0; i < have.size(); i++)
            if (const std::string a = address_of(i); !a.empty()) by_fidonet.emplace(a, i);

    std::unordered_map<std::string, int> taken_by;  // a good row's name or address -> its line
    std::unordered_set<std::string> in_file;        // every row's name, good or not
    std::vector<char> matched(have.size(), 0);
    // The tags that match no option, each with the boards that have it.
    struct Missed {
        std::string tag;
        int boards = 0;
        int line = 0;
    };
    std::vector<Missed> missed;
    std::unordered_map<std::string, size_t> missed_at;
    int missing_ads = 0;  // named in the file but not found beside it
    int missing_line = 0;
    for (size_t r = 0; r < rows.size(); r++) {
        BoardRow& row = rows[r];
        const std::string& address = addresses[r];
        PlannedBoard p;
        p.line = row.line;
        std::vector<std::string> notes, unmatched;
        const std::string fault = make_record(row, cats, rules, p.record, notes, unmatched);
        for (std::string& n : notes) plan.notes.push_back({row.line, std::move(n)});
        std::unordered_set<std::string> tagged;  // a board counts once per tag
        for (const std::string& tag : unmatched) {
            if (!tagged.insert(lower(tag)).second) continue;
            const auto [at, fresh] = missed_at.emplace(lower(tag), missed.size());
            if (fresh) missed.push_back({tag, 0, row.line});
            missed[at->second].boards++;
        }
        const std::string key = row_key(row, rules);
        if (!key.empty()) in_file.insert(key);
        const std::string name = trimmed(row.name);
        if (!fault.empty()) {
            plan.errors.push_back({row.line, fault, name});
            continue;
        }
        const std::string identity = address.empty() ? key : "fidonet " + address;
        if (const auto [at, fresh] = taken_by.emplace(identity, row.line); !fresh) {
            plan.errors.push_back(
                {row.line,
                 (address.empty() ? "the name" : "the FidoNet address " + address) +
                     " is on line " + std::to_string(at->second) +
                     " already; a board is given once",
                 name});
            continue;
        }
        // Each source names the fields its own way; keep those an
        // advertisement shows, under one name each.
        for (auto& [k, value] : row.extra)
            if (const std::string field = extra_field(k); !field.empty())
                p.fields[field] = std::move(value);

        // The board of the directory this row is: by its FidoNet address,
        // else by its name (for a row with an address, only a board
        // without one of its own).
        std::optional<size_t> same;
        if (const auto a = by_fidonet.find(address);
            !address.empty() && a != by_fidonet.end() && !matched[a->second])
            same = a->second;
        if (const auto n = by_name.find(key); !same && n != by_name.end() && !matched[n->second] &&
                                              (address.empty() || address_of(n->second).empty())) {
            same = n->second;
            if (twice.count(key))
                plan.notes.push_back(
                    {row.line, "more than one board of the directory has this name; board " +
                                   std::to_string(n->second) + " is the one updated"});
        }
        if (same) {
            matched[*same] = 1;
            UpdateAndNote u = plan_update(row, p, *same, have[*same], existing(*same));
            if (!u.note.empty()) plan.notes.push_back({row.line, std::move(u.note)});
            if (u.update.record_changed || u.update.write_ad)
                plan.updates.push_back(std::move(u.update));
            else
                plan.unchanged++;
            row = BoardRow{};
            continue;
        }

        const std::string target = advertisement_file(static_cast<int>(first + plan.boards.size()));
        if (files.taken(target)) {
            plan.errors.push_back({row.line,
                                   target + " is there already and would become this "
                                            "board's advertisement; move it away first",
                                   name});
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
                plan.errors.push_back(
                    {row.line, "advertisement '" + row.advertisement + "' is refused: " + look.why,
                     name});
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
    // Each tag that matches nothing once, however many boards have it.
    for (const Missed& m : missed)
        plan.notes.push_back(
            {m.line, std::to_string(m.boards) + (m.boards == 1 ? " board is" : " boards are") +
                         " tagged '" + m.tag +
                         "', which matches no category; map it in dialboard.conf's [categories]"});
    if (first + plan.boards.size() > static_cast<size_t>(kMaxRecords))
        plan.errors.push_back(
            {1, "the directory would hold more than " + std::to_string(kMaxRecords) + " boards"});
    // A board Dialboard made an advertisement for came from an import (or
    // the editor's W); one the file no longer names has gone from the list:
    // by its FidoNet address when it has one and the file gives addresses.
    for (size_t i = 0; i < have.size(); i++) {
        if (matched[i]) continue;
        const std::string a = by_address ? address_of(i) : "";
        const bool named = a.empty() ? in_file.count(import_name_key(record_name(have[i]))) > 0
                                     : addresses_in_file.count(a) > 0;
        if (!named && existing(i).kind == Existing::kOurs) plan.gone.push_back(i);
    }
    return plan;
}
