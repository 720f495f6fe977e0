/*
 * Carries out the SysOp tools and hands back what to print and the exit status, printing nothing
 * itself. An import takes two steps: tool_read_import loads the file, then tool_run works on the
 * text. The import path is relative to where the program was started, so the first step belongs
 * before the directory is changed; the tools then work on the directory run in.
 */
#include "shell/run_tool.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tools/check.h"
#include "tools/export.h"
#include "tools/import.h"

namespace {

// The report goes to standard output whether or not the check failed; only the status differs.
ToolOutcome run_check() {
    const std::vector<Finding> findings = check_directory();
    return {check_failed(findings) ? 1 : 0, check_report(findings), ""};
}

ToolOutcome run_export(const Options& options) {
    std::vector<BoardRow> rows;
    const std::string problem = export_rows(rows);
    ToolOutcome o;
    // A damaged init still gives what it holds, but the status says so.
    if (!problem.empty()) {
        o.status = 1;
        o.err = "dialboard: " + problem + "\n";
        // With a problem and no rows, standard output stays empty. An empty directory without a
        // problem still goes through export_text.
        if (rows.empty()) return o;
    }
    o.out = export_text(rows, options.export_format);
    return o;
}

ToolOutcome run_import(const Options& options, std::string text, const std::string& folder) {
    const ImportResult r =
        import_boards({options.import_file, std::move(text), folder, options.import_format});
    ToolOutcome o;
    // Notes go to standard error even when the import succeeds, and come before any errors.
    for (const std::string& n : r.notes) o.err += n + "\n";
    if (!r.errors.empty()) {
        o.status = 1;
        for (const std::string& e : r.errors) o.err += e + "\n";
        o.err += "dialboard: nothing imported.\n";
        return o;
    }
    // A list without boards is not a failure: this path leaves the status alone.
    if (r.added == 0) {
        o.out = "No boards in " + options.import_file + "; nothing imported.\n";
        return o;
    }
    // Three boards from record 12 read "Added 3 boards as number 12 to 14" (12 + 3 - 1); a single
    // one has no range.
    o.out = "Added " + std::to_string(r.added) + (r.added == 1 ? " board" : " boards") +
            " as number " + std::to_string(r.first_record) +
            (r.added == 1 ? "" : " to " + std::to_string(r.first_record + r.added - 1)) +
            "; advertisements: " + std::to_string(r.made) + " made, " + std::to_string(r.copied) +
            " copied.\n";
    return o;
}

}  // namespace

// For other tools it returns true and leaves the arguments untouched. `outcome` is set only when
// it returns false.
bool tool_read_import(const Options& options, std::string& text, std::string& folder,
                      ToolOutcome& outcome) {
    if (options.tool != Tool::kImport) return true;
    const std::string& path = options.import_file;
    struct stat st {};
    std::ifstream in;
    const bool known = stat(path.c_str(), &st) == 0;
    if (known && !S_ISREG(st.st_mode)) {
        errno = EISDIR;
        if (!S_ISDIR(st.st_mode)) errno = EINVAL;
    } else {
        in.open(path, std::ios::binary);
    }
    if (!in) {
        outcome = {1, "", "dialboard: cannot read '" + path + "': " + std::strerror(errno) + "\n"};
        return false;
    }
    // Read straight into the text: through a string stream a large file
    // would be held twice over.
    text.clear();
    if (known) text.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    // The last, short read fails yet still delivers bytes, hence gcount: 70000 bytes arrive as
    // 65536 and then 4464.
    while (in.read(buf, sizeof buf) || in.gcount() > 0)
        text.append(buf, static_cast<size_t>(in.gcount()));
    // Reaching the end also sets the fail bit, so only bad() tells a read error apart.
    if (in.bad()) {
        outcome = {1, "", "dialboard: cannot read '" + path + "'\n"};
        return false;
    }
    std::error_code ec;
    // From /srv, "lists/a.csv" gives "/srv/lists". With `ec` an error yields an empty folder and
    // no exception.
    folder = std::filesystem::absolute(std::filesystem::path(path), ec).parent_path().string();
    return true;
}

ToolOutcome tool_run(const Options& options, std::string import_text,
                     const std::string& import_folder) {
    switch (options.tool) {
        case Tool::kCheck: return run_check();
        case Tool::kExport: return run_export(options);
        case Tool::kImport: return run_import(options, std::move(import_text), import_folder);
        case Tool::kNone: break;
    }
    return {};
}
