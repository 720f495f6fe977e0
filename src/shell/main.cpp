#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "console/console.h"
#include "directory/program.h"
#include "shell/door_session.h"
#include "shell/main_loop.h"
#include "shell/options.h"

namespace {

void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n <= 0) return;
        text.remove_prefix(static_cast<size_t>(n));
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    // Everything that can end the program early does so before the console
    // starts: the terminal's mode is never touched on those paths.
    const ParsedOptions parsed = options_parse(argc, argv);
    if (!parsed.run) {
        write_all(1, parsed.out);
        write_all(2, parsed.err);
        return parsed.status;
    }
    if (const std::string error = options_enter_directory(parsed.options); !error.empty()) {
        write_all(2, error);
        return 2;
    }
    ConsoleOptions console;
    console.charset = parsed.options.charset;
    if (const DoorPlan plan = door_prepare(parsed.options, console); !plan.run) {
        write_all(plan.caller_fd, plan.caller_line);
        write_all(2, plan.err);
        return plan.status;
    }
    if (!con_start(console)) {
        std::perror("dialboard: cannot set up the terminal");
        return 1;
    }
    door_begin();
    main_loop();
}
