#include "tools/export.h"

#include <sys/stat.h>

#include <cstdio>

#include "base/cp437.h"
#include "base/data_file.h"
#include "base/strings.h"
#include "base/unicode_text.h"
#include "directory/advertisement.h"
#include "directory/categories.h"
#include "directory/directory.h"
#include "directory/store.h"
#include "tools/csv.h"
#include "tools/json_io.h"

namespace {

std::string join_labels(const std::vector<std::string>& labels) {
    std::string out;
    for (const std::string& l : labels) out += (out.empty() ? "" : "; ") + l;
    return out;
}

// A field the board lacks reads as empty, so callers need no test of their own.
std::string extra_of(const BoardRow& r, const std::string& field) {
    const auto it = r.extra.find(field);
    return it == r.extra.end() ? "" : it->second;
}

// The contact columns, after the board's own: the first five as they
// always were, then the others the advertisements carry.
const std::vector<std::string>& contact_columns() {
    static const std::vector<std::string> columns = {
        "address",  "port",    "type",     "phone", "comment", "sysop",
        "location", "fidonet", "software", "hours", "website",
    };
    return columns;
}

// The probe's columns go out when the directory has a status file: a
// directory never probed exports as it always did.
bool probed(const std::vector<BoardRow>& rows) {
    return !rows.empty() && rows.front().status.has_value();
}

std::vector<std::string> probe_cells(const BoardStatusColumns& c) {
    return {c.status, c.last_answered, std::to_string(c.tries), std::to_string(c.answers),
            c.software};
}

std::string csv_text(const std::vector<BoardRow>& rows) {
    std::vector<std::string> header = export_csv_columns();
    const bool with_probe = probed(rows);
    if (with_probe)
        header.insert(header.end(), board_probe_columns().begin(), board_probe_columns().end());
    std::string out = csv_line(header);
    for (const BoardRow& r : rows) {
        std::vector<std::string> line = {r.index ? std::to_string(*r.index) : "",
                                         r.name,
                                         join_labels(r.categories),
                                         std::to_string(r.page0_mask.value_or(0)),
                                         std::to_string(r.page1_mask.value_or(0)),
                                         std::to_string(r.group_mask.value_or(0)),
                                         r.advertisement};
        for (const std::string& field : contact_columns()) line.push_back(extra_of(r, field));
        if (with_probe) {
            const std::vector<std::string> cells =
                probe_cells(r.status.value_or(BoardStatusColumns{}));
            line.insert(line.end(), cells.begin(), cells.end());
        }
        out += csv_line(line);
    }
    return out;
}

// SyncTERM's names for the ways to connect, matched ignoring case and
// blanks; anything else is Telnet, what nearly every listed board speaks.
std::string syncterm_connection(const std::string& type) {
    static const char* const kKnown[] = {"Telnet", "RLogin", "RLoginReversed", "SSH", "SSHNA",
                                         "Modem",  "Serial", "Shell",          "Raw", "TelnetS"};
    // "RLogin Reversed" and "rlogin-reversed" both become "rloginreversed" and give
    // RLoginReversed. An empty type matches nothing and ends as Telnet.
    std::string wanted;
    for (char c : lower(type))
        if (c != ' ' && c != '-') wanted += c;
    for (const char* known : kKnown)
        if (lower(known) == wanted) return known;
    return "Telnet";
}

// A value as one line of the list: no line ends, no controls, and UTF-8
// whole. The C1 controls are characters of two bytes here (U+0080 to
// U+009F); the bytes 0x80-0xBF are also the tails of letters (É is C3 89),
// which are kept whole. A byte that starts no character is '?'.
std::string one_line(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size();) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (c < 0x80) {
            out += text_is_control(c) ? ' ' : static_cast<char>(c);
            i++;
            continue;
        }
        const size_t n = utf8_length(std::string_view(value).substr(i));
        if (n == 0) {
            out += '?';
            i++;
        } else {
            const bool c1 = c == 0xC2 && static_cast<unsigned char>(value[i + 1]) <= 0x9F;
            out += c1 ? std::string(" ") : value.substr(i, n);
            i += n;
        }
    }
    return trimmed(out);
}

std::string syncterm_text(const std::vector<BoardRow>& rows) {
    std::string out;
    for (const BoardRow& r : rows) {
        const std::string address = one_line(extra_of(r, "address"));
        const std::string phone = one_line(extra_of(r, "phone"));
        if (address.empty() && phone.empty()) continue;
        // The name is what stands between the line's first '[' and its
        // last ']', so one holding "][" goes out as it is.
        out += "[" + one_line(r.name) + "]\n";
        if (address.empty()) {
            out += "\tConnectionType=Modem\n\tAddress=" + phone + "\n";
        } else {
            out += "\tConnectionType=" + syncterm_connection(extra_of(r, "type")) + "\n";
            out += "\tAddress=" + address + "\n";
            const std::string port = one_line(extra_of(r, "port"));
            if (!port.empty()) out += "\tPort=" + port + "\n";
        }
        const std::string comment = one_line(extra_of(r, "comment"));
        if (!comment.empty()) out += "\tComment=" + comment + "\n";
        out += "\n";
    }
    return out;
}

}  // namespace

const std::vector<std::string>& export_csv_columns() {
    static const std::vector<std::string> columns = [] {
        std::vector<std::string> c = {
            "index",      "name",       "categories",    "page0_mask",
            "page1_mask", "group_mask", "advertisement",
        };
        for (const std::string& field : contact_columns()) c.push_back(field);
        return c;
    }();
    return columns;
}

std::string export_rows(std::vector<BoardRow>& rows) {
    rows.clear();
    // One version of the directory: the boards and their advertisements
    // are paired, and read, under the lock the store holds meanwhile.
    std::string problem;
    store_read([&](const DirectorySnapshot& snap) {
        if (snap.load.status == LoadStatus::kMissing) {
            problem = snap.load.problem;
            return;
        }
        if (!snap.places.problem.empty()) {
            problem = snap.places.problem;
            return;
        }
        // What the probe found, by each board's address; a damaged status
        // file gives its whole lines, a FIFO in its place none.
        BoardStatus status;
        std::string status_problem;
        const BoardStatusRead read = store_read_status(status, status_problem);
        const bool with_probe = read == BoardStatusRead::kOk || read == BoardStatusRead::kDamaged;
        const Directory& dir = snap.directory;
        const Categories cats = categories_load();
        for (size_t i = 0; i < dir.records.size(); i++) {
            const BbsRecord& r = dir.records[i];
            BoardRow row;
            row.index = static_cast<long long>(i);
            row.name = cp437_to_utf8(record_name(r));
            row.categories = categories_of(cats, r.attributes.page0_mask, r.attributes.page1_mask);
            row.page0_mask = r.attributes.page0_mask;
            row.page1_mask = r.attributes.page1_mask;
            row.group_mask = r.attributes.group_mask;
            const std::string ad = snap.advertisement(static_cast<int>(i));
            struct stat st;
            if (!ad.empty() && stat(store_path(ad).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                row.advertisement = ad;
                row.extra = advertisement_info_of(store_path(ad)).contact;
            }
            if (with_probe) row.status = board_status_columns(board_status_find(status, row.extra));
            rows.push_back(std::move(row));
        }
        if (snap.load.status == LoadStatus::kDamaged) problem = snap.load.problem;
    });
    return problem;
}

std::string export_text(const std::vector<BoardRow>& rows, ExportFormat format) {
    // Without a default, a compiler can warn when a new format has no case here. The return below
    // is reached only by a value outside the enum.
    switch (format) {
        case ExportFormat::kJson: return json_write_boards(rows);
        case ExportFormat::kCsv: return csv_text(rows);
        case ExportFormat::kSyncterm: return syncterm_text(rows);
    }
    return "";
}
