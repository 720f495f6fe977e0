// The temporary files the program writes before renaming them into place
// (a save of `init`, an advertisement made or made again), and the sweep
// that removes those a kill left behind. Every such name is made and
// recognised here alone, so that the sweep can never take a file the
// program did not make: the names start with kTempPrefix, a hidden name no
// SysOp would choose for a backup of their own (file0003.backup and
// file0003.AbC123 are theirs, and stay).
//
//   .dialboard-temp.NAME.XXXXXX   NAME the file it will become (init,
//                                 file0003), XXXXXX mkstemp's six letters
//                                 or digits
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view kTempPrefix = ".dialboard-temp.";

/// Makes a new temporary file for what will become `path`, in the same
/// folder (a rename never crosses file systems), readable by its owner
/// alone and closed on exec. Returns its descriptor with its path in
/// `temp`, or -1 with errno set and `temp` empty.
int temp_file_make(const std::string& path, std::string& temp);

/// True when `name` (a file name, no folder) is one temp_file_make gives.
bool temp_file_is_ours(std::string_view name);

/// Removes the temporary files of ours that killed writes left in the
/// folder of `init_path` and, when it is a link to another folder, in its
/// target's: regular files named as temp_file_is_ours says, nothing else.
/// Call under the folder's exclusive lock. Returns how many it removed.
int temp_file_sweep(const std::string& init_path);
