#include <cstdio>

#include "console/console.h"
#include "directory/program.h"
#include "shell/main_loop.h"
#include "shell/options.h"

int main(int argc, char* argv[]) {
    // Everything that can end the program early does so before the console
    // starts: the terminal's mode is never touched on those paths.
    const ParsedOptions parsed = options_parse(argc, argv);
    if (!parsed.run) {
        std::fputs(parsed.out.c_str(), stdout);
        std::fputs(parsed.err.c_str(), stderr);
        // Help that never reached its reader (a full disk, a closed pipe)
        // is no success.
        if (std::fflush(stdout) != 0) return parsed.status == 0 ? 1 : parsed.status;
        return parsed.status;
    }
    if (const std::string error = options_enter_directory(parsed.options); !error.empty()) {
        std::fputs(error.c_str(), stderr);
        return 2;
    }
    g_program.read_only = parsed.options.read_only;

    ConsoleOptions console;
    console.charset = parsed.options.charset;
    if (!con_start(console)) {
        std::perror("dialboard: cannot set up the terminal");
        return 1;
    }
    main_loop();
}
