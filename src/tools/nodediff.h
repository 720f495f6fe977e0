// The FidoNet nodelist's weekly difference file (NODEDIFF.nnn): what
// turns last week's list into this week's. Pure: texts in, a text out.
//
// Its first line is the first line of the list it applies to, as a check.
// Every other line is a command on the old list's lines, taken from its
// top, or a line the command before it adds:
//
//   An   add the n lines that follow in the difference file
//   Cn   copy the old list's next n lines
//   Dn   delete (skip) the old list's next n lines
//
// for example "D1", "A1", the new first line, "C12". The new list's lines
// end with CR LF and it closes with Ctrl+Z, as published; its CRC is the
// nodelist reader's to check.
#pragma once

#include <string>
#include <string_view>

/// What applying a difference file gave.
struct NodediffResult {
    std::string list;  ///< the new list, when `error` is ""
    std::string error;
    int line = 0;  ///< the difference file's line `error` is about
};

/// Applies `diff` to `old_list`. Fails, with the line of `diff` at fault,
/// when its first line is not the old list's, a command is none of An, Cn
/// and Dn, an A runs past the end of the difference file, or a C or D past
/// the end of the old list.
NodediffResult nodediff_apply(std::string_view old_list, std::string_view diff);
