#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/data_file.h"
#include "console/console.h"
#include "directory/store.h"
#include "shell/door.h"
#include "shell/main_loop.h"
#include "shell/options.h"
#include "shell/session_end.h"
#include "shell/tool.h"

namespace {

// A standard descriptor left closed would be taken by the first file or
// pipe we open (the signal pipe as our "input" waits for ever); on
// /dev/null instead, a closed input reads as its end.
void open_closed_std_fds() {
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        const int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        // open takes the lowest free number, which is fd; anything else is
        // no descriptor we asked for.
        if (got >= 0 && got != fd) close(got);
    }
}

// Standard error into `path`, appended to, for the rest of the run: under
// inetd it is the caller's socket, where no message of ours belongs. A
// FIFO or a device there is refused at once, never waited on. Returns ""
// or why not.
std::string errors_to_file(const std::string& path) {
    const int fd = data_file_open_append(path.c_str(), 0640);
    if (fd < 0) return data_file_append_error(errno);
    // Standard error was closed: the file took its place, and stays open.
    if (fd == 2) return fcntl(fd, F_SETFD, 0) == 0 ? "" : std::strerror(errno);
    const bool moved = dup2(fd, 2) == 2;
    const int err = errno;
    close(fd);
    return moved ? "" : std::strerror(err);
}

}  // namespace

int main(int argc, char* argv[]) {
    open_closed_std_fds();
    // Everything that can end the program early does so before the console
    // starts: the terminal's mode is never touched on those paths.
    const ParsedOptions parsed = options_parse(argc, argv);
    if (!parsed.run) {
        std::fputs(parsed.out.c_str(), stdout);
        std::fputs(parsed.err.c_str(), stderr);
        // Help that never reached its reader (a full disk, a closed pipe)
        // is no success; a text longer than the buffer met the error on
        // its way, before the flush.
        if (std::fflush(stdout) != 0 || std::ferror(stdout))
            return parsed.status == 0 ? 1 : parsed.status;
        return parsed.status;
    }
    if (!parsed.options.errors.empty()) {
        if (const std::string why = errors_to_file(parsed.options.errors); !why.empty()) {
            std::fprintf(stderr, "dialboard: %s: %s\n", parsed.options.errors.c_str(), why.c_str());
            return 2;
        }
    }
    // The file to import is named from where the program was started.
    ImportInput import_files;
    if (ToolOutcome failed; !tool_read_import(parsed.options, import_files, failed)) {
        std::fputs(failed.err.c_str(), stderr);
        return failed.status;
    }
    if (const std::string error = options_enter_directory(parsed.options); !error.empty()) {
        std::fputs(error.c_str(), stderr);
        return 2;
    }
    if (parsed.options.tool != Tool::kNone) {
        const ToolOutcome done = tool_run(parsed.options, std::move(import_files));
        return tool_finish(parsed.options, done);
    }
    // A folder with no directory gets plain words before the terminal is
    // touched, not the red screen of a copy that lost some of its files.
    if (const std::string first_run = main_loop_first_run(); !first_run.empty()) {
        std::fputs(first_run.c_str(), stderr);
        return 1;
    }
    store_set_read_only(parsed.options.read_only);

    ConsoleOptions console;
    console.charset = parsed.options.charset;
    console.colours = parsed.options.colours;
    console.idle_seconds = parsed.options.idle_seconds;
    if (const DoorPlan plan = door_prepare(parsed.options, console); !plan.run) {
        dprintf(plan.caller_fd, "%s", plan.caller_line.c_str());
        std::fputs(plan.err.c_str(), stderr);
        return plan.status;
    }
    // Every ending from here on comes back as a ConsoleEnd, the stack
    // unwound (locks given up), and is finished in one place.
    try {
        if (!con_start(console)) {
            std::perror("dialboard: cannot set up the terminal");
            return 1;
        }
        door_begin();
        main_loop();
    } catch (const ConsoleEnd& end) {
        session_end(end);
    }
}
