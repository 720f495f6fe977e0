#include "shell/tool.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/data_file.h"
#include "base/unicode_text.h"
#include "directory/store.h"
#include "door/site_config.h"
#include "pictures/html_export.h"
#include "shell/install_dir.h"
#include "shell/options.h"
#include "tools/check.h"
#include "tools/export.h"
#include "tools/format_name.h"
#include "tools/import.h"
#include "tools/new_directory.h"
#include "tools/probe.h"

namespace {

// The order here is also the order in which tool_export_names lists the formats.
constexpr FormatName<ToolExport> kExports[] = {
    {"json", ToolExport::kJson},
    {"csv", ToolExport::kCsv},
    {"syncterm", ToolExport::kSyncterm},
    {"html", ToolExport::kHtml},
};

// Reads the file at `path` (from where the program was started) whole into
// `text`; false, with `outcome` set to the failure, when it cannot.
bool read_file(const std::string& path, std::string& text, ToolOutcome& outcome) {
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
    while (in.read(buf, sizeof buf) || in.gcount() > 0)
        text.append(buf, static_cast<size_t>(in.gcount()));
    if (in.bad()) {
        outcome = {1, "", "dialboard: cannot read '" + path + "'\n"};
        return false;
    }
    return true;
}

// A reader beside an import or a delete waits for it, and says so: what
// it reports afterwards is the directory as the change left it.
void say_waiting() {
    std::fputs("dialboard: waiting for another node to finish with the directory\n", stderr);
}

// Writes `text` to standard output, all of it, flushed. Returns "" or why
// it could not be: a full disk, a closed pipe, an output error.
std::string write_out(const std::string& text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
        std::fflush(stdout) == 0 && !std::ferror(stdout))
        return "";
    return std::strerror(errno != 0 ? errno : EIO);
}

ToolOutcome run_check(const Options& options) {
    std::vector<Finding> findings;
    // The site's file first: a session would refuse to start on its faults.
    SiteTexts texts;
    if (const SiteConfigResult site = site_config_read(store_path(kSiteConfigName), texts);
        !site.ok)
        findings.push_back(Finding{kSiteConfigName, site.line, true, site.why});
    for (Finding& f : check_directory()) findings.push_back(std::move(f));
    return {check_failed(findings) ? 1 : 0, check_report(findings, options.verbose), ""};
}

// The web page is made whole before any of it goes out: a page that cannot
// be made is no page at all.
ToolOutcome run_html_export() {
    // The page is the BBS's: its name from the site's file, which must
    // read as a session would read it.
    SiteTexts texts;
    if (const SiteConfigResult site = site_config_read(store_path(kSiteConfigName), texts);
        !site.ok)
        return {1, "", "dialboard: " + site.error + "\n"};
    ToolOutcome o;
    if (const std::string error = html_export_page(o.out, texts.bbs_name); !error.empty())
        return {1, "", "dialboard: " + error + "\n"};
    return o;
}

ToolOutcome run_export(const Options& options) {
    if (options.export_format == ToolExport::kHtml) return run_html_export();
    std::vector<BoardRow> rows;
    const std::string problem = export_rows(rows);
    ToolOutcome o;
    // A damaged init still gives what it holds, but the status says so.
    if (!problem.empty()) {
        o.status = 1;
        o.err = "dialboard: " + problem + "\n";
        // With no rows there is only the error to give. With some, the table still follows in
        // o.out, beside the message and status 1.
        if (rows.empty()) return o;
    }
    // JSON is what remains after the two tests; kHtml has already returned above.
    const ExportFormat table = options.export_format == ToolExport::kCsv ? ExportFormat::kCsv
                               : options.export_format == ToolExport::kSyncterm
                                   ? ExportFormat::kSyncterm
                                   : ExportFormat::kJson;
    o.out = export_text(rows, table);
    return o;
}

std::string plural(int n, const char* one, const char* many) {
    // Only 1 takes the singular, so zero reads "0 rows".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What the import did, or on a dry run would do: the tally, the numbers
// added, the advertisements made again, and the boards the file no longer has.
std::string import_summary(const Options& options, const ImportResult& r) {
    std::string out;
    if (options.import_dry_run) out += "Dry run: nothing is changed. The import would give:\n";
    out += std::to_string(r.added) + " added, " + std::to_string(r.updated) + " updated, " +
           std::to_string(r.unchanged) + " unchanged.\n";
    if (r.added > 0)
        out += "Added as number " + std::to_string(r.first_record) +
               (r.added == 1 ? "" : " to " + std::to_string(r.first_record + r.added - 1)) +
               "; advertisements: " + std::to_string(r.made) + " made, " +
               std::to_string(r.copied) + " copied.\n";
    if (r.rewritten > 0)
        out += "Updated: " + plural(r.rewritten, "advertisement", "advertisements") +
               " made again from the file's contact data.\n";
    if (!r.gone.empty()) {
        const std::string what =
            "made by an earlier import and no longer in " + options.import_file;
        if (r.pruned)
            out += (options.import_dry_run ? "To delete, " : "Deleted, ") + what + ":\n";
        else
            out += "Made by an earlier import and no longer in " + options.import_file +
                   (options.import_prune ? ":\n" : " (--prune deletes them):\n");
        for (const std::string& name : r.gone) out += "  " + text_escaped(name, true) + "\n";
    }
    return out;
}

ToolOutcome run_import(const Options& options, ImportInput files) {
    ImportSource source{options.import_file, std::move(files.text), files.folder,
                        options.import_format};
    source.diff_name = options.import_diff;
    source.diff_text = std::move(files.diff);
    source.keep_going = options.import_keep_going;
    source.shorten = options.import_shorten;
    source.prune = options.import_prune;
    source.dry_run = options.import_dry_run;
    const ImportResult r = import_boards(std::move(source));
    ToolOutcome o;
    // The messages quote the file's own text: its control bytes are shown,
    // never sent to the terminal.
    for (const std::string& n : r.notes) o.err += text_escaped(n, true) + "\n";
    const int boards = r.added + r.updated + r.unchanged;
    if (!r.errors.empty()) {
        o.status = 1;
        for (const std::string& e : r.errors) o.err += text_escaped(e, true) + "\n";
        if (boards == 0 && options.import_keep_going && !r.stopped) {
            o.err += "dialboard: every row is in error; nothing imported.\n";
            return o;
        }
        if (boards == 0 || r.stopped) {
            // Rows in error are the file's own: name the way to take the rest.
            o.err += r.row_faults && !options.import_keep_going
                         ? "dialboard: nothing imported; --keep-going imports the boards without "
                           "faults, leaving out those named above.\n"
                         : "dialboard: nothing imported.\n";
            return o;
        }
        o.err += "dialboard: " + plural(static_cast<int>(r.errors.size()), "row", "rows") +
                 " left out, as named above.\n";
    }
    for (const std::string& p : r.problems) {
        o.status = 1;
        o.err += "dialboard: " + text_escaped(p, true) + "\n";
    }
    if (boards == 0 && r.errors.empty()) {
        o.out = "No boards in " + options.import_file + "; nothing imported.\n";
        return o;
    }
    o.out = import_summary(options, r);
    return o;
}

// The sample beside this program gives the new directory its pages.
ToolOutcome run_new(const Options& options) {
    const std::string folder = install_program_folder();
    const std::string sample = install_sample_dir(folder);
    if (sample.empty()) {
        // lexically_normal tidies the path as text alone, without asking the disk, so it also
        // works for a folder that is not there.
        const std::string looked =
            (std::filesystem::path(folder) / kInstalledSample).lexically_normal().string();
        return {
            1, "",
            "dialboard: no sample directory in " + looked + " to take intro and the pages from\n"};
    }
    const NewDirectoryResult made = new_directory_make(options.new_directory, sample);
    // The same message field serves both ways: for errors with a non-zero status, for standard
    // output with zero.
    if (made.status != 0) return {made.status, "", made.message};
    return {0, made.message, ""};
}

}  // namespace

bool tool_export_from_name(const std::string& name, ToolExport& format) {
    return format_from_name(kExports, name, format);
}

std::string tool_export_names() {
    std::string out;
    const size_t n = std::size(kExports);
    for (size_t i = 0; i < n; i++) {
        // Nothing goes before the first name, " or " before the last and a comma before the
        // others: with four formats, i = 1 and 2 get the comma and i = 3 gets " or ".
        if (i) out += i + 1 == n ? " or " : ", ";
        out += kExports[i].name;
    }
    return out;
}

bool tool_read_import(const Options& options, ImportInput& files, ToolOutcome& outcome) {
    if (options.tool != Tool::kImport) return true;
    if (!read_file(options.import_file, files.text, outcome)) return false;
    if (!options.import_diff.empty() && !read_file(options.import_diff, files.diff, outcome))
        return false;
    std::error_code ec;
    files.folder = std::filesystem::absolute(std::filesystem::path(options.import_file), ec)
                       .parent_path()
                       .string();
    return true;
}

int tool_finish(const Options& options, const ToolOutcome& outcome) {
    int status = outcome.status;
    std::string err = outcome.err;
    // What went to standard output is the tool's work: an export or a
    // report that did not reach its file is no success. Closing is the last
    // chance a file system has to say a write failed.
    std::string why = write_out(outcome.out);
    if (std::fclose(stdout) != 0 && why.empty()) why = std::strerror(errno);
    if (!why.empty()) {
        const char* what = options.tool == Tool::kCheck    ? "the report"
                           : options.tool == Tool::kExport ? "the export"
                                                           : "the summary";  // import, probe
        err += std::string("dialboard: cannot write ") + what + ": " + why + "\n";
        status = std::max(status, 1);
    }
    std::fputs(err.c_str(), stderr);
    return status;
}

ToolOutcome tool_run(const Options& options, ImportInput import_files) {
    store_on_wait(say_waiting, nullptr);
    switch (options.tool) {
        case Tool::kCheck: return run_check(options);
        case Tool::kExport: return run_export(options);
        case Tool::kImport: return run_import(options, std::move(import_files));
        case Tool::kNew: return run_new(options);
        case Tool::kProbe: {
            const ProbeToolResult r = probe_tool_run(options.probe);
            return {r.status, r.out, r.err};
        }
        case Tool::kNone: break;
    }
    return {};
}
