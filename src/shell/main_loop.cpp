#include "shell/main_loop.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "browse/list_screen.h"
#include "call/call.h"
#include "console/console.h"
#include "console/keys.h"
#include "directory/directory_state.h"
#include "directory/store.h"
#include "door/session_log.h"
#include "door/site_config.h"
#include "editor/record_editor.h"
#include "selection/selection_menu.h"
#include "shell/install_dir.h"
#include "shell/status_line.h"
#include "ui/directory_view.h"
#include "ui/draw.h"
#include "ui/text_file.h"

namespace {

bool is_editor_key(int key) {
    return key == 'a' || key == 'e' || key == 'd';
}

// C on the list: the board's screen, calling it at once; nothing for a
// board that gives no address.
void call_from_list(const ListCommand& command) {
    if (command.record < 0 || command.record >= directory_count()) return;
    const BbsRecord chosen = g_directory.directory.records[static_cast<size_t>(command.record)];
    if (call_target(command.record, chosen).offer == CallOffer::kNone) return;
    session_log_note_board(command.record);
    open_advertisement(command, true);
}

// A folder or init we cannot write is said before any typing, in the same
// place, with the reason.
void cannot_write_notice(const std::string& reason) {
    put_notice_wait(0, 21, "Read-only: " + reason + ".  Press any key.");
}

// The directory's folder as a path from the root, for messages.
std::string current_folder() {
    std::error_code ignored;
    return std::filesystem::weakly_canonical(std::filesystem::absolute(store_folder()), ignored)
        .string();
}

// The sample, named where this program really finds it; "" when it has none.
std::string sample_clause(const std::string& lead) {
    const std::string sample = install_sample_dir(install_program_folder());
    return sample.empty() ? "" : lead + sample;
}

// A first run in the wrong folder: say where we looked and where to look.
std::string missing_init_hint() {
    return "Looked in " + current_folder() +
           "; give another folder with -C DIR, make a new one with --new=DIR" +
           sample_clause(", or try a copy of the sample in ") + ".\n";
}

// Nothing of a directory here: no damaged copy, but a first run.
bool no_directory_here() {
    for (const char* name : {kInitName, kIntroName, kPageNames[0], kPageNames[1]}) {
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(store_path(name), ec)))
            return false;
    }
    return true;
}

}  // namespace

int load_directory() {
    const StoreOpen open = store_open();
    // A delete record that cannot be trusted: which advertisement is whose
    // is not known, so nothing is shown until it is seen to.
    if (open.status == StoreOpen::kRefused) {
        con_set_attr(pc_attr(kLightGrey, kBlack));
        con_clear();
        con_exit_with_message(1, "\n" + open.problem + "\n");
    }
    if (open.status == StoreOpen::kMissing) {
        con_set_attr(pc_attr(kLightGrey, kBlack));
        con_clear();
        // A start-up that fails must not report success to the shell or
        // the BBS that started us: status 1.
        con_exit_with_message(1, "\nError opening file \"init\"\n\n" + missing_init_hint());
    }
    if (open.status == StoreOpen::kDamaged) {
        con_set_attr(pc_attr(kLightRed, kBlack));
        for (int row = 23; row <= 25; row++) {
            con_goto(1, row);
            con_clear_eol();
        }
        con_goto(3, 23);
        con_write(open.problem);
        con_goto(3, 24);
        con_write("Before the first change it is kept as it was, as " + store_backup_name() +
                  ".  Press any key.");
        con_wait_key();
    }
    if (!open.trouble.empty()) {
        put_notice(5, 23, open.trouble);
        put_notice_wait(5, 24, "Press any key.");
    }
    return directory_count();
}

void show_introduction() {
    con_clear();
    show_text_file(store_path(kIntroName).c_str());
    con_set_color(kWhite);
    put_centered(25, "Press any key to continue.");
    con_wait_key();
}

bool show_advertisement(const StoreAdvertisement& ad, bool call_at_once) {
    con_set_attr(pc_attr(kLightGrey, kBlack));
    con_clear();
    // A board just added has no advertisement yet: a normal state, not
    // a damaged copy of the program.
    const bool can_write = ad.kind == StoreAdvertisement::kNone && !store_read_only();
    const bool board = ad.record >= 0 && ad.record < directory_count();
    const CallTarget call =
        board && ad.kind == StoreAdvertisement::kShown
            ? call_target(ad.record, g_directory.directory.records[static_cast<size_t>(ad.record)])
            : CallTarget{};
    if (ad.kind == StoreAdvertisement::kNone) {
        con_goto(1, 2);
        con_write_glyphs(
            record_name(g_directory.directory.records[static_cast<size_t>(ad.record)]));
        con_goto(1, 4);
        con_write("No advertisement for this board yet.");
        if (can_write) {
            con_goto(1, 6);
            con_write("Press W to write one from the board's address.");
        }
    } else {
        con_ansi_begin();
        con_ansi_write("\n");
        show_text_stream(ad.file.get());
        status_line_draw(ad.record);
    }
    call_offer_draw(call);
    con_set_color(kWhite);
    put_centered(25, "Press any key to return to menu.");
    const int key = call_at_once ? 'c' : con_wait_key();
    if ((key == 'c' || key == 'C') && call.offer != CallOffer::kNone) {
        call_board(call);
        return true;
    }
    // Only the SysOp's copy makes advertisements; a caller's key just returns.
    if (can_write && (key == 'w' || key == 'W') && editor_write_advertisement(ad.record)) {
        const int record = ad.record;
        return show_advertisement(store_advertisement(
            record, g_directory.directory.records[static_cast<size_t>(record)]));
    }
    return false;
}

void open_advertisement(const ListCommand& command, bool call_at_once) {
    if (command.record >= 0 && command.record < directory_count()) {
        const BbsRecord chosen = g_directory.directory.records[static_cast<size_t>(command.record)];
        StoreAdvertisement ad = store_advertisement(command.record, chosen);
        // After a call the board's screen comes back, as it is now; the
        // list shows what is there now once it is gone.
        while (ad.kind != StoreAdvertisement::kGone && show_advertisement(ad, call_at_once)) {
            call_at_once = false;
            ad = store_advertisement(ad.record, chosen);
        }
        return;
    }
    // No board of the directory: the file by its name alone.
    StoreAdvertisement ad;
    ad.kind = StoreAdvertisement::kShown;
    ad.name = command.file;
    ad.file.reset(data_file_fopen(store_path(command.file).c_str()));
    show_advertisement(ad);
}

void goodbye_draw() {
    con_set_attr(pc_attr(kMagenta, kLightGrey));
    con_clear();
    const SiteTexts& texts = site_texts();
    put_centered_glyphs(10, texts.thanks);
    put_centered(12, "Please make sure to send your new Adds to:");
    con_set_color(kRed);
    put_centered_glyphs(14, texts.bbs_name.empty() ? "QUILLHAVEN BBS" : texts.bbs_name);
    con_set_color(kBlue);
    put_centered_glyphs(16, texts.phone);
    put_centered_glyphs(17, texts.baud);
    con_set_attr(pc_attr(kLightGrey, kBlack));
    con_goto(1, 24);
    con_clear_eol();
    con_goto(1, 25);
    con_clear_eol();
    con_goto(1, 24);
}

void goodbye_screen() {
    goodbye_draw();
    // The program ends where every session does: a caller's line keeps
    // the goodbye up a moment first.
    con_end(EndCause::kGoodbye);
}

std::string main_loop_first_run() {
    if (!no_directory_here()) return "";
    return "dialboard: no directory in " + current_folder() +
           " (none of init, intro, select.0 and select.1).\n"
           "Make one with 'dialboard --new=DIR' and run it with 'dialboard -C DIR', or give\n"
           "the folder of one with -C DIR" +
           sample_clause(", or try a copy of the sample in\n") + ".\n";
}

void main_loop() {
    // The store's waits for other nodes are told on the screen; a caller
    // who hangs up meanwhile is let go at once, not when the lock frees.
    store_on_wait(directory_view_waiting_notice, con_watch_input);
    g_directory.selection = Selection{};
    show_introduction();
    load_directory();
    int page_number = 0;
    for (;;) {
        const ListCommand command = list_screen(page_number);
        if (!command.file.empty()) {
            session_log_note_board(command.record);
            open_advertisement(command);
            continue;
        }
        // Callers may browse but never change the directory.
        const int key = std::tolower(command.key);
        if (store_read_only() && is_editor_key(key)) continue;
        if (is_editor_key(key)) {
            if (const std::string reason = store_write_refusal(); !reason.empty()) {
                cannot_write_notice(reason);
                continue;
            }
        }
        switch (key) {
            case kKeyCtrlC:
            case kKeyEscape: goodbye_screen();
            case 'a': edit_record(-1); break;
            case 'e': edit_record(command.record); break;
            case 'd': delete_record(command.record); break;
            case 's': selection_menu(); break;
            case 'c': call_from_list(command); break;
            default: break;
        }
    }
}
