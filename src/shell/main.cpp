#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "console/console.h"
#include "directory/program.h"
#include "shell/main_loop.h"
#include "shell/options.h"
#include "shell/run_tool.h"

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
    // The file to import is named from where the program was started.
    std::string import_text, import_folder;
    if (ToolOutcome failed; !tool_read_import(parsed.options, import_text, import_folder, failed)) {
        write_all(2, failed.err);
        return failed.status;
    }
    if (const std::string error = options_enter_directory(parsed.options); !error.empty()) {
        write_all(2, error);
        return 2;
    }
    if (parsed.options.tool != Tool::kNone) {
        const ToolOutcome done = tool_run(parsed.options, import_text, import_folder);
        write_all(1, done.out);
        write_all(2, done.err);
        return done.status;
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
