// The record editor, for the board's operator: adding a board, renaming a
// board and changing its categories, and deleting a board. Its prompts
// stand in the lower rows of the list screen; each change is saved to
// `init` at once, and a change whose save fails is not made.
#pragma once

#include "browse/list_screen.h"

/// Adds a board (key 'a') or edits the board command.record (key 'e'):
/// the name, then its categories in the selection menu. An add abandoned
/// (an empty name, or the menu left without Enter) stores nothing; an edit
/// whose menu is left without Enter keeps the board's categories. The
/// user's own Selection is put back on every path.
void edit_record(const ListCommand& command);

/// Deletes the board command.record after the user confirms with 'y' or
/// 'Y'; never the last board. Every later board moves down one place and
/// keeps its own advertisement: the files are renamed down with it, and
/// the deleted board's file is kept aside as fileNNNN.deleted.
void delete_record(const ListCommand& command);
