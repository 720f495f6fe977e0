// The BBS's own texts, read from an optional `dialboard.conf` in the
// directory, so that each install names its own BBS rather than ours.
//
//   [bbs]
//   name   = the BBS named on the goodbye and missing-file screens
//   phone  = its telephone number, on the same screens; name and phone go
//            together: a name without a phone shows no number, a phone
//            without a name is an error
//   maker  = the maker's line on the list ("... for NAME" by default)
//   caller = the line callers see on the list in place of the editor's;
//            {name} stands for the caller's name and {minutes} for the
//            minutes left, from the drop file
//   thanks = the goodbye screen's thank-you line
//   baud   = the goodbye screen's line under the telephone number
//
//   [categories]
//   c64 = Commodore 64/128   ; a word an import's categories cell may hold,
//                            ; and the option label it stands for
//
//   [directory]
//   keep_deleted = 100       ; copies of deleted advertisements kept
//                            ; (fileNNNN.deleted...), the newest; 0 to 99999
//
//   [call]
//   callers = no             ; yes: callers of a door or of --telnet may call
//                            ; the boards of the directory (C); no, the
//                            ; default: only the SysOp at a terminal of
//                            ; the program's own
#pragma once

#include <map>
#include <string>

/// The texts that name the BBS running the program. Each install may set
/// its own; these are the ones the program has always shown.
struct SiteTexts {
    std::string maker = "Written by the Dialboard team for Quillhaven BBS";
    std::string bbs_name;  ///< "": Quillhaven BBS, as each screen has always put it
    std::string phone = "(614) 555-0182";
    std::string caller;  ///< "": the line site_caller_line makes of what the drop file gives
    std::string thanks = "Thank you for using Dialboard v1.0";  ///< the goodbye's first line
    std::string baud = "1200-14400 baud support with v.32";     ///< the goodbye's last line
    /// [categories]: other words for option labels, by lower-case word.
    std::map<std::string, std::string> category_words;
    /// [directory] keep_deleted; -1 when not set: the directory's own
    /// default (kKeepDeletedDefault).
    int keep_deleted = -1;
    /// [call] callers: callers of a door or of the telnet service may call
    /// boards, and so use the BBS's line to reach other systems.
    bool call_callers = false;
};

/// The caller's line, when no `caller` is set and the drop file tells nothing.
inline constexpr const char* kCallerLine = "Version for callers - Read Only.";
/// The longest caller's line: longer is cut.
inline constexpr size_t kCallerLineMax = 78;
/// The largest keep_deleted the file may give.
inline constexpr int kKeepDeletedMax = 99999;

/// The texts of this install, as the screens show them. Outside door/ they
/// are reached only through site_texts() (tests may set them directly).
inline SiteTexts g_site;

struct SiteConfigResult {
    bool ok = true;
    std::string error;  ///< "FILE line N: why", without a line end
    int line = 0;       ///< N, 0 when the fault is the whole file's
    std::string why;    ///< why alone
};

/// The caller's line on the list (CP437): texts.caller with {name} and
/// {minutes} put in, the caller's `name` (CP437, "caller" when "") and the
/// whole `minutes` left ("unlimited" when -1); without a `caller` text,
/// "Welcome, NAME - N minutes left - Read Only." or as much of it as is
/// known, kCallerLine when nothing is. Cut at kCallerLineMax characters.
std::string site_caller_line(const SiteTexts& texts, const std::string& name, int minutes);

/// Reads `path` into `texts`, keys it leaves unset keeping their values.
/// A file that does not exist is no error; an unknown key, a bad line or a
/// value too long for its screen is, naming the file and the line.
SiteConfigResult site_config_read(const std::string& path, SiteTexts& texts);

// ---- the program's texts -------------------------------------------------

/// The texts of this install.
const SiteTexts& site_texts();

/// Reads `path` into the texts of this install (site_config_read).
SiteConfigResult site_load(const std::string& path);

/// The texts the program has always shown.
void site_reset();
