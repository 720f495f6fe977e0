// Where the program's shared files are: beside the program itself, so that
// an install at any prefix, moved or unpacked anywhere, finds its own.
#pragma once

#include <string>

/// The folder that holds the running program, symbolic links resolved, as
/// the kernel has it. "" when the system cannot say.
std::string install_program_folder();

/// The sample directory that goes with a program in `program_folder`:
/// `../share/dialboard/sample` as installed, else `../sample` for a
/// program built in a folder at the top of the source tree. Only a folder
/// that holds an `init` counts. "" when neither does.
std::string install_sample_dir(const std::string& program_folder);

/// Where an install puts the sample, relative to the program's folder.
inline constexpr const char* kInstalledSample = "../share/dialboard/sample";
