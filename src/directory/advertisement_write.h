// Writing an advertisement's file: made whole under a temporary name and
// put in place by one rename or link, or written straight at its name for
// a writer that records its files (an import). The directory's own code
// alone writes advertisements (directory/store.h, directory/store_import.h).
#pragma once

#include <string>
#include <string_view>

/// Writes `bytes` to a new temporary file beside `path` (journal_temp_make's,
/// a name the next start removes should a kill leave it), readable by every
/// caller, flushed to disk when `sync`. Returns 0 with its name in `temp`,
/// or an errno with nothing left behind.
int advertisement_write_temp(const std::string& path, std::string_view bytes, bool sync,
                             std::string& temp);

/// Puts the temporary file `temp` in place at `path`: replacing a file
/// there when `replace`, else never (EEXIST when one is). The temporary
/// name is gone afterwards either way. Returns 0 or an errno.
int advertisement_put(const std::string& temp, const std::string& path, bool replace);

/// Writes `bytes` as a new file at `path`, never replacing a file there
/// (EEXIST when one is), nor following a link. With `sync`, through a
/// temporary file flushed to disk first, so that it is whole or absent
/// whatever happens. Without, straight at `path` and not flushed, several
/// times faster: for a writer that records its files and takes back one a
/// kill cut short, and syncs once at its end (the import). Returns 0 or
/// the errno of what failed, leaving nothing at `path` then.
int advertisement_write_new(const std::string& path, std::string_view bytes, bool sync = true);
