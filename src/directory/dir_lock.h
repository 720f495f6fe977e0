// The lock that lets several copies of the program share one folder: an
// advisory flock(2) on `.dialboard.lock` beside `init`. A change holds it
// exclusively from re-reading `init` to its last advertisement rename;
// reading `init` or opening an advertisement holds it shared. The lock is
// never taken on `init` itself, which every save replaces.
#pragma once

#include <functional>
#include <string>

#include "directory/directory_files.h"

enum class LockMode { kShared, kExclusive };

/// A held lock, given up when it goes out of scope. `fd` < 0 when no lock
/// could be had; `problem` then says why, in a few words.
struct DirLock {
    int fd = -1;
    std::string problem;
    bool made = false;  ///< the lock file did not exist: taking the lock made it

    DirLock() = default;
    DirLock(DirLock&& other) noexcept;
    DirLock& operator=(DirLock&& other) noexcept;
    DirLock(const DirLock&) = delete;
    DirLock& operator=(const DirLock&) = delete;
    ~DirLock();

    bool held() const { return fd >= 0; }
};

/// The lock file of the folder `init_path` stands in.
std::string dir_lock_path(const std::string& init_path);

/// Takes the folder's lock in `mode`, making the lock file when it is
/// missing. When another copy holds it, `waiting` (dir_lock_notice_hook
/// when null) is called once after a moment (so the user can be told) and
/// the wait goes on until it is free.
/// A lock file removed meanwhile (dir_lock_unmake) is opened afresh, so the
/// lock held is always on the file the name leads to.
/// A lock file that can be neither made nor opened (a read-only folder)
/// gives a DirLock that is not held, with the reason in `problem`. Without
/// `create` a missing lock file is not made (a copy that only reads leaves
/// the folder as it found it) and the lock is then not held.
DirLock dir_lock(const std::string& init_path, LockMode mode,
                 const std::function<void()>& waiting = nullptr, bool create = true);

/// Gives up `lock` and, when taking it made the lock file, removes that
/// file first: for a copy that changed nothing and leaves the folder as it
/// found it. Hold the lock exclusively.
void dir_lock_unmake(DirLock& lock, const std::string& init_path);

/// Tells the user that another copy holds the directory and we wait, for
/// the locks taken with no `waiting` of their own; null: nothing is said.
extern void (*dir_lock_notice_hook)();

/// Called over and over while a lock is waited for past the notice, to wait
/// up to `timeout_ms` and see to anything else meanwhile; null: the wait
/// blocks in flock(2). The program's sessions watch the caller's line here.
extern void (*dir_lock_wait_hook)(int timeout_ms);

/// Why the folder's lock cannot be had ("" when it can), without taking it.
std::string dir_lock_problem(const std::string& init_path);
