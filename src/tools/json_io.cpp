#include "tools/json_io.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "base/strings.h"

using nlohmann::ordered_json;

namespace {

int line_at(const std::string& text, size_t byte) {
    byte = std::min(byte, text.size());
    return 1 +
           static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(byte), '\n'));
}

// A string longer than kImportFieldMax: where its contents lie, and the
// element of the array it is in (SIZE_MAX for none).
struct LongString {
    size_t from = 0, to = 0;
    size_t element = SIZE_MAX;
};

// The lines where the array's elements start, in order (and their bytes in
// `starts`), and the strings too long to take. The library keeps no positions, so the text is
// walked once for them: strings skipped, nesting counted.
std::vector<int> element_lines(const std::string& text, std::vector<LongString>& long_strings,
                               std::vector<size_t>& starts) {
    std::vector<int> lines;
    int depth = 0;
    int line = 1;
    bool in_string = false;
    bool expect_element = false;
    size_t string_from = 0;
    auto string_ends = [&](size_t at) {
        if (at - string_from > kImportFieldMax)
            long_strings.push_back(
                {string_from, at, depth >= 1 && !lines.empty() ? lines.size() - 1 : SIZE_MAX});
    };
    for (size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        if (c == '\n') line++;
        if (in_string) {
            if (c == '\\') {
                i++;
            } else if (c == '"') {
                in_string = false;
                string_ends(i);
            }
            continue;
        }
        if (depth == 1 && expect_element && !std::isspace(static_cast<unsigned char>(c)) &&
            c != ']') {
            // One past the boards an import takes says there are more.
            if (lines.size() <= kImportBoardsMax) {
                lines.push_back(line);
                starts.push_back(i);
            }
            expect_element = false;
        }
        switch (c) {
            case '"':
                in_string = true;
                string_from = i + 1;
                break;
            case '[':
            case '{':
                if (++depth == 1) expect_element = true;
                break;
            case ']':
            case '}': depth--; break;
            case ',':
                if (depth == 1) expect_element = true;
                break;
            default: break;
        }
    }
    if (in_string) string_ends(text.size());  // never closed: a parse error, still not held
    return lines;
}

// The text to parse: without the contents of the long strings, which the
// parser would otherwise hold whole, twice over; and when `end` is an
// element's start, the array closed before it.
std::string text_to_parse(const std::string& text, const std::vector<LongString>& longs,
                          size_t end) {
    std::string out;
    size_t copied = 0;
    for (const LongString& l : longs) {
        if (l.from >= end) break;
        out.append(text, copied, l.from - copied);
        copied = l.to;
    }
    if (end == SIZE_MAX) return out.append(text, copied, std::string::npos);
    out.append(text, copied, end - std::min(end, copied));
    while (!out.empty() && std::isspace(static_cast<unsigned char>(out.back()))) out.pop_back();
    if (!out.empty() && out.back() == ',') out.pop_back();
    return out + "]";
}

std::optional<uint32_t> read_mask(const ordered_json& v, const std::string& key, bool& ok,
                                  std::string& why) {
    // Null counts as no mask given, not as a fault, so `ok` is left alone.
    if (v.is_null()) return std::nullopt;
    if (v.is_number_unsigned() && v.get<uint64_t>() <= 0xFFFFFFFFull)
        return static_cast<uint32_t>(v.get<uint64_t>());
    // Parsed non-negative integers are held unsigned and settled above; a negative one reaches
    // here and fails the range test. 1.0 is held as a float and fits neither branch.
    if (v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() <= 0xFFFFFFFFll)
        return static_cast<uint32_t>(v.get<int64_t>());
    ok = false;
    why = key + " must be a whole number from 0 to 4294967295";
    return std::nullopt;
}

// One board object into `row`; "" when it is sound, else what is wrong.
// The strings are moved out of `obj`: a board's fields are held once.
std::string read_board(ordered_json& obj, BoardRow& row) {
    if (!obj.is_object()) return "each board must be a JSON object";
    bool ok = true;
    std::string why;
    for (auto&& [key_as_given, v] : obj.items()) {
        const std::string key = lower(key_as_given);
        if (key == "index") {
            if (!v.is_number_integer()) return "index must be a whole number";
            row.index = v.get<long long>();
        } else if (key == "name") {
            if (!v.is_string()) return "name must be a string";
            row.name = std::move(v.get_ref<std::string&>());
        } else if (key == "categories") {
            if (!v.is_array()) return "categories must be an array of labels";
            row.has_categories = true;
            for (const auto& label : v) {
                if (!label.is_string()) return "categories must be an array of labels";
                row.categories.push_back(label.get<std::string>());
            }
        } else if (key == "tags") {
            // An array of tags, or a string of them as a CSV cell has them.
            if (v.is_string()) {
                row.tags = board_split_labels(v.get<std::string>());
            } else if (v.is_array()) {
                for (const auto& tag : v) {
                    if (!tag.is_string()) return "tags must be an array of strings or a string";
                    row.tags.push_back(tag.get<std::string>());
                }
            } else if (!v.is_null()) {
                return "tags must be an array of strings or a string";
            }
        } else if (key == "page0_mask") {
            row.page0_mask = read_mask(v, key, ok, why);
        } else if (key == "page1_mask") {
            row.page1_mask = read_mask(v, key, ok, why);
        } else if (key == "group_mask") {
            row.group_mask = read_mask(v, key, ok, why);
        } else if (key == "advertisement") {
            if (!v.is_string() && !v.is_null()) return "advertisement must be a file name";
            if (v.is_string()) row.advertisement = std::move(v.get_ref<std::string&>());
        } else if (board_probe_column(key)) {
            // The probe's findings an export wrote: no board's data.
        } else if (v.is_string()) {
            row.extra[key] = std::move(v.get_ref<std::string&>());
        } else if (v.is_number()) {
            row.extra[key] = v.dump();
        } else if (!v.is_null()) {
            return key_as_given + " must be a string or a number";
        }
        if (!ok) return why;
    }
    return "";
}

}  // namespace

std::string json_write_boards(const std::vector<BoardRow>& rows) {
    ordered_json all = ordered_json::array();
    for (const BoardRow& r : rows) {
        ordered_json b;
        if (r.index) b["index"] = *r.index;
        b["name"] = r.name;
        b["categories"] = r.categories;
        b["page0_mask"] = r.page0_mask.value_or(0);
        b["page1_mask"] = r.page1_mask.value_or(0);
        b["group_mask"] = r.group_mask.value_or(0);
        if (!r.advertisement.empty()) b["advertisement"] = r.advertisement;
        for (const auto& [field, value] : r.extra)
            if (!value.empty() && !b.contains(field)) b[field] = value;
        // What the probe found: every key on every board, empty where it
        // found nothing, so that a reader need not guess.
        if (r.status) {
            b["status"] = r.status->status;
            b["last_answered"] = r.status->last_answered;
            b["tries"] = r.status->tries;
            b["answers"] = r.status->answers;
            b["banner_software"] = r.status->software;
        }
        all.push_back(std::move(b));
    }
    return all.dump(2) + "\n";
}

std::vector<BoardRow> json_read_boards(const std::string& text_read,
                                       std::vector<RowError>& errors) {
    std::vector<BoardRow> rows;
    std::vector<LongString> longs;
    std::vector<size_t> starts;
    const std::vector<int> lines = element_lines(text_read, longs, starts);
    // Past the boards a directory holds, the array is not parsed at all.
    const bool too_many = lines.size() > kImportBoardsMax;
    const bool whole = longs.empty() && !too_many;
    const std::string cut =
        whole ? std::string()
              : text_to_parse(text_read, longs, too_many ? starts[kImportBoardsMax] : SIZE_MAX);
    const std::string& text = whole ? text_read : cut;
    ordered_json doc;
    try {
        doc = ordered_json::parse(text);
    } catch (const ordered_json::parse_error& e) {
        // The library's message repeats the position; keep its reason.
        std::string what = e.what();
        const size_t reason = what.find("syntax error");
        if (reason != std::string::npos) what = what.substr(reason);
        errors.push_back({line_at(text, e.byte ? e.byte - 1 : 0), "not valid JSON: " + what});
        return rows;
    } catch (const ordered_json::exception& e) {
        // A number too large for any type, and the like.
        errors.push_back({1, std::string("not valid JSON: ") + e.what()});
        return rows;
    }
    if (!doc.is_array()) {
        errors.push_back({1, "expected a JSON array of boards"});
        return rows;
    }
    size_t next_long = 0;
    for (size_t i = 0; i < doc.size(); i++) {
        BoardRow row;
        row.line = i < lines.size() ? lines[i] : 1;
        bool whole = true;
        for (; next_long < longs.size() && longs[next_long].element <= i; next_long++)
            whole = whole && longs[next_long].element != i;
        if (!whole) {
            errors.push_back({row.line, board_too_long("a text")});
            continue;
        }
        // The board's name, for the message of a fault that leaves it out.
        std::string name;
        if (doc[i].is_object())
            for (const auto& [key, v] : doc[i].items())
                if (lower(key) == "name" && v.is_string()) name = trimmed(v.get<std::string>());
        const std::string fault = read_board(doc[i], row);
        if (!fault.empty()) {
            errors.push_back({row.line, fault, name});
            continue;
        }
        rows.push_back(std::move(row));
    }
    if (too_many) errors.push_back({lines[kImportBoardsMax], board_too_many()});
    return rows;
}
