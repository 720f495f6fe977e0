// The names of the files a directory is made of, each written here once.
// Every reader and writer takes them from here and joins them to the folder
// the directory lies in (store_path, directory/store.h); messages name a
// file by its name alone.
#pragma once

#include <string>
#include <string_view>

/// The largest count init can hold, and so the most advertisements.
inline constexpr int kMaxRecords = 32767;

/// The binary directory of boards (directory/directory.h lays it out).
inline constexpr const char* kInitName = "init";
/// The text shown once at start.
inline constexpr const char* kIntroName = "intro";
/// The two selection page files (directory/page_file.h), by page.
inline constexpr const char* kPageNames[2] = {"select.0", "select.1"};
/// The site's own texts and settings (door/site_config.h).
inline constexpr const char* kSiteConfigName = "dialboard.conf";
/// The lock every copy sharing the folder takes.
inline constexpr const char* kLockName = ".dialboard.lock";
/// The record of a delete in progress (directory/journal.h).
inline constexpr const char* kDeleteRecordName = ".dialboard.delete";
/// The record of an import in progress (directory/journal.h).
inline constexpr const char* kImportRecordName = ".dialboard.import";
/// What the probe found of each board's address (directory/board_status.h).
inline constexpr const char* kBoardStatusName = "board-status";

/// The name of record `record`'s advertisement file: "file%04i".
std::string advertisement_file(int record);

/// True when `name` is named as advertisements are, "file" and four digits
/// or more, whether or not it is a board's.
bool advertisement_named(std::string_view name);

/// The record whose advertisement file `name` is (advertisement_file(n)
/// == name), or -1.
int advertisement_number(std::string_view name);
