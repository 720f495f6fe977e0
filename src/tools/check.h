// Checks a directory's files without changing them: the damage the
// program would load past in silence, and the loose ends a SysOp wants to
// know of. Each finding names a file and a line, as a compiler's do.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct Finding {
    std::string file;
    int line = 0;  ///< 0 for a whole file (init has no lines)
    bool error = false;
    std::string message;
};

/// Checks the directory in the current folder: init, select.0, select.1,
/// intro and the advertisements, as one version of it (directory_snapshot:
/// beside a change, after waiting for it, `waiting` called then). Findings
/// come in file order: errors and notes mixed, as they are met.
std::vector<Finding> check_directory(const std::function<void()>& waiting = nullptr);

/// The report printed by --check: "file:line: error: message" or
/// "file:line: note: message" per finding, then one summary line.
std::string check_report(const std::vector<Finding>& findings);

/// True when any finding is an error.
bool check_failed(const std::vector<Finding>& findings);
