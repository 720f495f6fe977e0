/*
 * Rebuilds a list from an older one and a run of commands, working on views into the two texts
 * rather than on copies of their lines. Once the first lines match, a single pass moves two
 * positions: i through the difference file and from through the old list, which never goes back.
 * Adding and copying append lines to the result, while deleting just moves from on. The first
 * failure empties the partial list, so a caller gets a list or an error with its line, not both.
 */
#include "tools/nodediff.h"

#include <vector>

#include "base/strings.h"

namespace {

constexpr char kEndOfFile = '\x1a';
// More lines than any count can mean: the longest list there can be is
// far shorter.
constexpr size_t kCountDigitsMax = 9;

// The lines of `text` without their line ends (CR LF or LF), the closing
// Ctrl+Z left out.
std::vector<std::string_view> lines_of(std::string_view text) {
    if (!text.empty() && text.back() == kEndOfFile) text.remove_suffix(1);
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        // A last line without LF counts as a line; after a final LF nothing is left, so no empty
        // line follows it.
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

std::string plural(size_t n, const char* one) {
    return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

}  // namespace

NodediffResult nodediff_apply(std::string_view old_list, std::string_view diff) {
    const std::vector<std::string_view> old = lines_of(old_list);
    const std::vector<std::string_view> commands = lines_of(diff);
    NodediffResult r;
    const auto fail = [&](size_t index, std::string why) {
        r.list.clear();
        r.error = std::move(why);
        r.line = static_cast<int>(index + 1);
        return r;
    };
    if (commands.empty() || old.empty() || commands[0] != old[0])
        return fail(0,
                    "the first line is not the old list's: this difference file applies to "
                    "another week's list");
    size_t from = 0;  // the old list's next line
    for (size_t i = 1; i < commands.size(); i++) {
        const std::string command = trimmed(std::string(commands[i]));
        if (command.empty()) continue;
        const char kind = command[0];
        const std::string digits = command.substr(1);
        // At most nine digits keep stoul in range: 999999999 fits in 32 bits.
        const bool number = !digits.empty() && digits.size() <= kCountDigitsMax &&
                            digits.find_first_not_of("0123456789") == std::string::npos;
        if (!number || (kind != 'A' && kind != 'C' && kind != 'D'))
            return fail(i, "'" + command + "' is no command of a difference file (An, Cn or Dn)");
        const size_t n = std::stoul(digits);
        if (kind == 'A') {
            if (n > commands.size() - 1 - i)
                return fail(i, command + " adds " + plural(n, "line") +
                                   ", but the file ends after " +
                                   plural(commands.size() - 1 - i, "line"));
            for (size_t k = 1; k <= n; k++) {
                r.list += commands[i + k];
                r.list += "\r\n";
            }
            // Passes the added lines so they are not taken for commands: A1 at index 2 leaves i at
            // 3, and the loop goes on at 4.
            i += n;
            continue;
        }
        // from never exceeds old.size(), so this cannot wrap: with 3 lines and 1 used, C99 fails
        // as 99 > 2.
        if (n > old.size() - from)
            return fail(i, command + " runs past the end of the old list: it has " +
                               plural(old.size(), "line") + ", " + std::to_string(from) +
                               " of them used already");
        if (kind == 'C')
            for (size_t k = from; k < from + n; k++) {
                r.list += old[k];
                r.list += "\r\n";
            }
        from += n;
    }
    r.list += kEndOfFile;
    return r;
}
