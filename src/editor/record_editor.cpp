#include "editor/record_editor.h"

#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "base/cp437.h"
#include "base/strings.h"
#include "console/console.h"
#include "directory/advertisement.h"
#include "directory/directory_state.h"
#include "directory/store.h"
#include "door/site_config.h"
#include "selection/selection_menu.h"
#include "ui/draw.h"
#include "ui/line_editor.h"

namespace {

// The name prompt holds what a record's name can: 34 characters.
constexpr int kNameLine = static_cast<int>(kNameMax) + 1;

// The cursor is left on row 25, so callers must position it before they write.
void clear_prompt_rows() {
    con_set_color(kWhite);
    for (int row = 20; row <= 25; row++) {
        con_goto(1, row);
        con_clear_eol();
    }
}

}  // namespace

void edit_record(int record) {
    const bool adding = record < 0;
    auto& records = g_directory.directory.records;
    if (adding && directory_count() >= kMaxRecords) {
        clear_prompt_rows();
        put_notice_wait(5, 22,
                        "The directory is full: init holds at most 32767 boards.  Press any key.");
        return;
    }
    const Selection users_choice = g_directory.selection;
    const BbsRecord chosen = adding ? BbsRecord{} : records[static_cast<size_t>(record)];
    BbsRecord working = chosen;
    g_directory.selection = working.attributes;

    clear_prompt_rows();
    con_goto(5, 22);
    con_write("BBS Name:  ");
    const std::optional<std::string> typed = con_read_line(kNameLine);
    if (!typed) {  // Esc: the add or edit is abandoned, nothing written
        g_directory.selection = users_choice;
        return;
    }
    const std::string& name = *typed;
    if (!name.empty()) record_set_name(working, name);

    bool store = !name.empty() || !adding;
    if (store) {
        if (selection_menu())
            working.attributes = g_directory.selection;
        else if (adding)
            store = false;
    }
    g_directory.selection = users_choice;
    if (!store) return;

    // Another node may have changed init meanwhile: the change is made on
    // the file as it is now, or refused when the board moved.
    editor_change(
        DirectoryChange{adding ? ChangeKind::kAdd : ChangeKind::kEdit, record, chosen, working});
}

namespace {

// One answer on `row`; nullopt for Esc.
std::optional<std::string> ask(int row, const char* prompt, int max) {
    con_goto(5, row);
    con_write(prompt);
    std::optional<std::string> typed = con_read_line(max);
    if (typed) *typed = cp437_to_utf8(trimmed(*typed));
    return typed;
}

// "host:port" (or "[v6 address]:port") as its two parts; false for an
// address without a port of 1-65535 after its last colon, or a bare IPv6
// address, whose colons are its own.
bool split_host_port(const std::string& address, std::string& host, std::string& port) {
    const size_t colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == address.size()) return false;
    const std::string digits = address.substr(colon + 1);
    if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long number = std::stol(digits);
    if (number < 1 || number > 65535) return false;
    std::string before = address.substr(0, colon);
    if (before.front() == '[' && before.back() == ']')
        before = before.substr(1, before.size() - 2);
    else if (before.find(':') != std::string::npos)
        return false;
    if (before.empty()) return false;
    host = before;
    port = std::to_string(number);
    return true;
}

}  // namespace

bool editor_write_advertisement(int record) {
    if (record < 0 || record >= directory_count()) return false;
    const BbsRecord chosen = g_directory.directory.records[static_cast<size_t>(record)];
    clear_prompt_rows();
    std::optional<std::string> address = ask(22, "Address:  ", 60);
    if (!address || address->empty()) return false;
    // An address typed with its port, as a telnet client takes it, needs
    // no question for the port.
    std::optional<std::string> port;
    if (std::string host, given; split_host_port(*address, host, given)) {
        address = host;
        port = given;
    } else {
        port = ask(23, "Port:  ", 6);
        if (!port) return false;
    }
    const std::optional<std::string> about = ask(24, "Description:  ", 60);
    if (!about) return false;
    std::map<std::string, std::string> fields = {
        {"address", *address}, {"port", *port}, {"type", "Telnet"}, {"comment", *about}};
    const std::string bytes = advertisement_make(record_name(chosen), fields);

    // The store writes it under the lock; what it came to is said after,
    // with the lock given up, so no other node waits on the SysOp's key.
    const AdvertisementWrite w = store_write_advertisement(record, chosen, bytes);
    switch (w.status) {
        case AdvertisementWrite::kWritten: return true;
        case AdvertisementWrite::kChangedElsewhere:
            put_notice_wait(5, 25, "The directory was changed on another node.  Press any key.");
            return false;
        case AdvertisementWrite::kExists:
            put_notice_wait(5, 25, "This board has an advertisement already.  Press any key.");
            return false;
        case AdvertisementWrite::kFailed:
            put_notice_wait(
                5, 25,
                "Could not write " + w.name + ": " + std::strerror(w.error) + "  Press any key.");
            return false;
    }
    return false;
}

void delete_record(int record) {
    clear_prompt_rows();
    if (directory_count() < 2) {
        con_goto(5, 22);
        con_write("You cannot delete the last BBS!  Press any key.");
        con_wait_key();
        return;
    }
    con_goto(5, 22);
    con_write("Delete BBS at arrow:  Are you sure?  ");
    const int answer = con_wait_key();
    if (answer != 'y' && answer != 'Y') return;

    const BbsRecord chosen = g_directory.directory.records[static_cast<size_t>(record)];
    editor_change(
        DirectoryChange{ChangeKind::kDelete, record, chosen, {}, site_texts().keep_deleted});
}

ChangeStatus editor_change(const DirectoryChange& change) {
    const ChangeResult r = store_change(change);
    if (r.status == ChangeStatus::kFailed) {
        put_notice_wait(5, 23, "Could not save init: " + r.reason + "  Press any key.");
    } else if (r.status == ChangeStatus::kChangedElsewhere) {
        put_notice_wait(5, 23, "The directory was changed on another node.  Press any key.");
    } else if (!r.rename_problem.empty()) {
        put_notice(5, 23, r.rename_problem);
        put_notice_wait(5, 24, "Press any key.");
    }
    return r.status;
}

bool save_directory() {
    const std::string reason = store_save();
    if (reason.empty()) return true;
    put_notice_wait(5, 23, "Could not save init: " + reason + "  Press any key.");
    return false;
}
