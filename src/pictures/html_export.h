// The directory as one web page: the boards in the list's order, each with
// its categories and its advertisement drawn cell for cell in the PC's
// colours and glyphs. Self-contained: inline CSS, no scripts, nothing
// fetched from elsewhere.
#pragma once

#include <functional>
#include <string>

#include "pictures/canvas.h"

/// The page for the directory in the store's folder (init, select.0,
/// select.1, the advertisements), appended to `out`, of one version of the
/// directory (store_read): titled and headed with `bbs_name` (CP437; "Dialboard"
/// when empty), then an index of the boards that links to each; when the
/// folder has a status file, each board says what the probe found there:
/// whether it answered at the last try and when it last answered. Returns ""
/// or the one line saying why there is no page (init does not open); a
/// damaged init gives the records it holds, missing page files no
/// categories.
std::string html_export_page(std::string& out, const std::string& bbs_name = "");

/// The advertisement `file` drawn as canvas_of_advertisement draws it, as the
/// page's <pre class="advertisement"> block, appended to `out`: the same
/// as html_export_canvas of the canvas, made a row at a time as rows scroll off,
/// so that only a screen is held however long the file. False, nothing
/// appended, when the file does not open or is no regular file.
bool html_export_advertisement(const std::string& file, std::string& out);

/// CP437 bytes as HTML text: each byte's PC glyph in UTF-8, with &, <, >
/// and " escaped, so that no byte of a file can make markup.
std::string html_export_glyphs(const std::string& bytes);

/// An advertisement's canvas as the inside of a <pre>: runs of cells that
/// share an attribute in one <span> whose classes name the colours
/// (fN foreground, bN background, k blinking); light grey on black needs none.
std::string html_export_canvas(const Canvas& canvas);
