// What the fuzz targets share: a check that stops the run on a broken
// rule, a scratch folder for the files a target reads, and the check that
// a screen reaches a terminal as it is.
//
// A target is built either with libFuzzer (which brings its own main) or
// with replay_main.cpp, which runs it over the files of given folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/render.h"
#include "console/screen.h"

/// Stops the process with `what` on standard error, so that libFuzzer keeps
/// the input and a replay fails.
[[noreturn]] void fuzz_fail(std::string_view what);

/// Stops the process with the message `what` when `ok` is false. A macro so
/// that the message is only put together for a failure.
#define FUZZ_CHECK(ok, what)        \
    do {                            \
        if (!(ok)) fuzz_fail(what); \
    } while (0)

/// A folder of this process's own, made on first use under $TMPDIR (or
/// /tmp) and removed when the process ends normally. Stops the process
/// when it cannot be made.
const std::string& fuzz_scratch_dir();

/// Writes `size` bytes to `path`, replacing it. Stops the process when the
/// write fails.
void fuzz_write_file(const std::string& path, const uint8_t* data, size_t size);

/// Checks that `shown` and then `next`, rendered in turn for a terminal in
/// output mode `charset` (in UTF-8, in each colour mode), leave a terminal
/// showing `next`: the renderer's full and its incremental frames both,
/// with every cell in explicit PC colours, the cursor shown or hidden as
/// meant, no sequence outside what the mode allows, and the bells rung.
/// Stops the process, naming the first wrong cell, when not.
void fuzz_check_renders(const Screen& shown, const Screen& next, Charset charset);

/// Checks the cursor lies on the screen. Stops the process when not.
void fuzz_check_cursor(const Screen& s, std::string_view where);
