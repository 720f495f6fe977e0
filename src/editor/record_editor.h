// The record editor, for the board's operator: adding a board, renaming a
// board and changing its categories, and deleting a board. Its prompts
// stand in the lower rows of the list screen; each change is saved to
// `init` at once, and a change whose save fails is not made.
#pragma once

#include "directory/directory_state.h"
#include "directory/store.h"

/// Edits board `record`: the name (an empty one keeps it), then its
/// categories. Esc at the prompt abandons the edit; a menu left without
/// Enter keeps the board's categories. With `record` -1 it adds a board:
/// the name, then its categories; an add abandoned (Esc or an empty name at
/// the prompt, or the menu left without Enter) stores nothing. The user's
/// own Selection is put back on every path.
void edit_record(int record);

/// Deletes board `record` after the user confirms with 'y' or 'Y'; never
/// the last board. Every later board moves down one place and
/// keeps its own advertisement: the files are renamed down with it, and
/// the deleted board's file is kept aside as fileNNNN.deleted.
void delete_record(int record);

/// Applies `change` to `init` as it is now (see store_change) and tells
/// the user in light red when it could not be: a save that failed, or a
/// board changed or deleted on another node. Afterwards g_directory.directory
/// is what `init` holds.
ChangeStatus editor_change(const DirectoryChange& change);

/// Saves g_directory.directory to `init`. When that fails the user is told
/// why in light red and a key is awaited; returns false, the file as it was.
bool save_directory();

/// Makes board `record`'s advertisement, which it has none of: asks on
/// rows 22-24 for the address, the port and a one-line description (Esc
/// at any of them, or an empty address, gives up) and writes the generated
/// card with its SAUCE record (directory/advertisement.h) under the
/// directory's lock, never over a file another node made meanwhile.
/// Returns true when it wrote one.
bool editor_write_advertisement(int record);
