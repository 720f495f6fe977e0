// The record of an import under way, so that a copy killed while writing
// the advertisements of the boards it adds leaves nothing another board
// would show.
//
// The import record `.dialboard.import`, text, one item a line:
//
//   dialboard import      the record's own heading
//   FIRST                 the number of the first board added (init's count before)
//   COUNT                 how many boards are added
//   end                   written last: a record without it is damaged
//
// It is written whole (a temporary file, flushed, renamed) before the first
// advertisement, and removed once `init` holds the boards added.
#pragma once

#include <string>

inline constexpr const char* kImportRecordName = ".dialboard.import";

/// Records that boards FIRST..FIRST+COUNT-1 are being added beside
/// `init_path`, flushed to disk. Returns 0 or an errno.
int import_record_write(const std::string& init_path, int first, int count);

/// Removes the record once the import is over, flushed. Returns 0 or an errno.
int import_record_remove(const std::string& init_path);

/// True when a record is there: an import was cut short.
bool import_record_present(const std::string& init_path);

/// Puts right an import that a crash cut short, if the record says there
/// is one. Call under the exclusive lock. Returns what could not be put
/// right, or "" (a damaged record is kept and named).
std::string import_recover(const std::string& init_path);
