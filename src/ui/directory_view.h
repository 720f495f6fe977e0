// The screens' side of sharing the directory with other nodes: the notice
// while another copy holds the directory and we wait for it.
#pragma once

/// Tells the user that another node holds the directory and we wait, on
/// row 21 (a session's notice for the store's waits: store_on_wait).
void directory_view_waiting_notice();
