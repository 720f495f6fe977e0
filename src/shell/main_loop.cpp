#include "shell/main_loop.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "browse/list_screen.h"
#include "console/console.h"
#include "console/keys.h"
#include "directory/dir_lock.h"
#include "directory/directory_state.h"
#include "door/session_log.h"
#include "door/site_config.h"
#include "editor/record_editor.h"
#include "selection/selection_menu.h"
#include "shell/install_dir.h"
#include "ui/directory_view.h"
#include "ui/draw.h"
#include "ui/text_file.h"

namespace {

bool is_editor_key(int key) {
    return key == 'a' || key == 'e' || key == 'd';
}

// A folder or init we cannot write is said before any typing, in the same
// place, with the reason.
void cannot_write_notice(const std::string& reason) {
    notice_wait(0, 21, "Read-only: " + reason + ".  Press any key.");
}

// The record of the board `chosen` in the directory as reloaded: the same
// 47 bytes, nearest to where it stood. -1 when it is gone.
int board_now(const BbsRecord& chosen, int was) {
    const auto& records = g_directory.directory.records;
    uint8_t want[kRecordSize], have[kRecordSize];
    record_encode(chosen, want);
    int found = -1;
    for (int i = 0; i < static_cast<int>(records.size()); i++) {
        record_encode(records[static_cast<size_t>(i)], have);
        if (std::equal(want, want + kRecordSize, have) &&
            (found < 0 || std::abs(i - was) < std::abs(found - was)))
            found = i;
    }
    return found;
}

std::string current_folder() {
    std::error_code ignored;
    return std::filesystem::current_path(ignored).string();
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
    for (const char* name : {"init", "intro", "select.0", "select.1"}) {
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(name, ec))) return false;
    }
    return true;
}

}  // namespace

int load_directory() {
    std::string problem;
    DirectoryLoad load;
    {
        // A copy killed half-way through a delete, or through a save, left
        // work or waste behind; whoever starts next under the lock sees to
        // it. A folder we cannot lock we cannot repair either, and a copy
        // that only reads changes nothing.
        const bool writer = !g_directory.read_only;
        const DirLock lock =
            dir_lock(g_directory.init_path, writer ? LockMode::kExclusive : LockMode::kShared,
                     directory_view_waiting_notice, writer);
        if (lock.held() && writer) {
            problem = directory_recover(g_directory.init_path);
        } else {
            problem = delete_record_problem(g_directory.init_path);
        }
        // A delete record that cannot be trusted: which advertisement is
        // whose is not known, so nothing is shown until it is seen to.
        if (delete_record_refused(problem)) {
            con_set_attr(pc_attr(kLightGrey, kBlack));
            con_clear();
            con_exit_with_message(1, "\n" + problem + "\n");
        }
        g_directory.loaded = directory_stamp(g_directory.init_path);
        load = directory_read(g_directory.init_path, g_directory.directory);
    }
    if (load.status == LoadStatus::kMissing) {
        con_set_attr(pc_attr(kLightGrey, kBlack));
        con_clear();
        // A start-up that fails must not report success to the shell or
        // the BBS that started us: status 1.
        con_exit_with_message(1, "\nError opening file \"init\"\n\n" + missing_init_hint());
    }
    if (load.status == LoadStatus::kDamaged) {
        con_set_attr(pc_attr(kLightRed, kBlack));
        for (int row = 23; row <= 25; row++) {
            con_goto(1, row);
            con_clear_eol();
        }
        con_goto(3, 23);
        con_write(load.problem);
        con_goto(3, 24);
        con_write("Before the first change it is kept as it was, as " +
                  directory_backup_name(g_directory.init_path) + ".  Press any key.");
        con_wait_key();
    }
    if (!problem.empty()) {
        put_notice(5, 23, problem);
        notice_wait(5, 24, "Press any key.");
    }
    return directory_count();
}

void show_introduction() {
    con_clear();
    show_text_file("intro");
    con_set_color(kWhite);
    put_centered(25, "Press any key to continue.");
    con_wait_key();
}

void show_advertisement(const std::string& file, int record, DirLock* held) {
    con_set_attr(pc_attr(kLightGrey, kBlack));
    con_clear();
    // A board just added has no advertisement yet: a normal state, not
    // a damaged copy of the program.
    struct stat st {};
    bool can_write = false;
    if (record >= 0 && record < directory_count() && stat(file.c_str(), &st) != 0 &&
        errno == ENOENT) {
        con_goto(1, 2);
        con_write_glyphs(record_name(g_directory.directory.records[static_cast<size_t>(record)]));
        con_goto(1, 4);
        con_write("No advertisement for this board yet.");
        if (!g_directory.read_only) {
            con_goto(1, 6);
            con_write("Press W to write one from the board's address.");
        }
        can_write = !g_directory.read_only;
    } else {
        con_ansi_begin();
        con_ansi_write("\n");
        show_text_file(file.c_str());
    }
    // The file is read: other nodes may change the directory while the
    // caller reads.
    if (held) *held = DirLock{};
    con_set_color(kWhite);
    put_centered(25, "Press any key to return to menu.");
    const int key = con_wait_key();
    // Only the SysOp's copy makes advertisements; a caller's key just returns.
    if (can_write && (key == 'w' || key == 'W') && write_advertisement(record))
        show_advertisement(
            advertisement_place(advertisement_places(g_directory.init_path, directory_count()),
                                record),
            record);
}

// The file is opened under the shared lock, so that no delete renames the
// files meanwhile, and looked up afresh when another node changed init
// since the list was drawn.
void open_advertisement(const ListCommand& command) {
    std::string file = command.file;
    if (command.record < 0 || command.record >= directory_count()) {
        show_advertisement(file, command.record);
        return;
    }
    const BbsRecord chosen = g_directory.directory.records[static_cast<size_t>(command.record)];
    int shown = command.record;
    DirLock lock = dir_lock(g_directory.init_path, LockMode::kShared, directory_view_waiting_notice,
                            !g_directory.read_only);
    if (directory_view_refresh()) {
        const int record = board_now(chosen, command.record);
        if (record < 0) return;  // gone: the list shows what is there now
        shown = record;
    }
    // A delete a killed editor left may not have renamed the files yet: the
    // board's own advertisement may still carry its old number.
    file =
        advertisement_place(advertisement_places(g_directory.init_path, directory_count()), shown);
    show_advertisement(file, shown, &lock);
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

std::string first_run_check() {
    if (!no_directory_here()) return "";
    return "dialboard: no directory in " + current_folder() +
           " (none of init, intro, select.0 and select.1).\n"
           "Make one with 'dialboard --new=DIR' and run it with 'dialboard -C DIR', or give\n"
           "the folder of one with -C DIR" +
           sample_clause(", or try a copy of the sample in\n") + ".\n";
}

void main_loop() {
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
        if (g_directory.read_only && is_editor_key(key)) continue;
        if (is_editor_key(key)) {
            if (const std::string reason = directory_write_refusal(g_directory.init_path);
                !reason.empty()) {
                cannot_write_notice(reason);
                continue;
            }
        }
        switch (key) {
            case kKeyCtrlC:
            case kKeyEscape: goodbye_screen();
            case 'a': add_record(); break;
            case 'e': edit_record(command.record); break;
            case 'd': delete_record(command.record); break;
            case 's': selection_menu(); break;
            default: break;
        }
    }
}
