// The screens' side of sharing the directory with other nodes: the notice
// while another copy holds the lock, and following changes made there.
#pragma once

/// Tells the user that another node holds the directory and we wait, on
/// row 21 (the lock's callback; see dir_lock).
void directory_view_waiting_notice();

/// Reloads g_directory.directory when another copy changed `init` since it
/// was read; the list and the advertisement view call it before they show
/// anything. Returns true when it reloaded.
bool directory_view_refresh();
