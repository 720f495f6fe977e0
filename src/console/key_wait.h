// Waiting for the user's keys: what the screens call to read them. The
// frame the screens drew goes out as the wait begins; the idle notice, the
// size notice's keys and the hook that checks the caller's time are here.
#pragma once

#include <string_view>

inline constexpr int kIdleAuto = -1;
inline constexpr int kIdleDoorSeconds = 5 * 60;
/// The longest an idle caller has to answer the notice.
inline constexpr int kIdleAnswerSeconds = 60;
/// The notice an idle caller gets on row 25.
inline constexpr std::string_view kIdleNotice = "Are you still there? Press any key.";

/// Waits for one key and returns its code; an extended key returns 0 and
/// the next call its scan code. At end of input the session ends (a
/// hang-up, ConsoleEnd). Keys that came together (a caller's burst, a held
/// key) are worked through before a frame goes out, for at most
/// kTypeaheadFrameMs from when they came: a caller on a slow link pays for
/// every byte of a frame that is out of date at once.
/// A caller idle for the idle time gets kIdleNotice on row 25; the key
/// that answers it only takes the notice away (it could otherwise be Esc,
/// and end the session of the caller who said they were there) and the wait
/// goes on. With no answer in kIdleAnswerSeconds (or the idle time, when
/// shorter), the session ends (kIdle).
/// While the terminal shows the size notice, Esc, q, Q and Ctrl+C end the
/// session (kQuit) and every other key is dropped.
int con_read_key();

/// Waits for one key and takes the whole of it, an extended key's scan code
/// too: for "press any key" waits, which must never leave half a key to
/// the next screen. Returns the key's code (0 for an extended key).
int con_wait_key();

/// Waits up to `timeout_ms` for input, keeping what comes for the next
/// key read, and ends the session as a hang-up when the input has ended.
/// For waits on something other than the caller (another node's lock), so
/// that a caller who hangs up meanwhile is let go at once.
void con_watch_input(int timeout_ms);

/// Sets the function called each time the key wait starts or wakes (the
/// caller's time check, which may end the session); null none.
void con_set_wait_hook(void (*hook)());
