// The console under test: the real console on a socket pair, as a BBS runs
// a door, with the test as the terminal at the other end.
//
// Keys go in as the bytes a terminal sends. Each push ends the input after
// its keys, so that a program waiting for more sees a hang-up and the test
// gets control back (ConsoleEnd thrown, kHangUp); the next push gives the
// console a fresh input holding what it had not read yet, then the new keys.
// What the console sends is read off by a thread, so that the program never
// blocks on a full socket, and is there for the test to look at or decode.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/console_state.h"
#include "console/input.h"
#include "console/render.h"
#include "vt.h"

/// How the program ended under a test.
struct ConsoleExit {
    int status;
    bool input_ended = false;  ///< the keys ran out (a hang-up) rather than the program ending
};

/// Starts a fresh console on a socket pair: a clean screen model, no keys,
/// output in `charset`. The program's end comes as the ConsoleEnd thrown.
void test_console_start(Charset charset = Charset::kUtf8);

/// The bytes a terminal sends for keys as the PC keyboard gives them (an
/// extended key is 0 followed by its scan code), into a console decoding
/// CP437 (`cp437`) or UTF-8. A lone Esc is sent as ESC NUL: no sequence
/// starts with a NUL, so the console's decoder takes the Esc at once, with
/// no wait, and drops the NUL as it drops every NUL.
std::string key_bytes(const std::vector<int>& keys, bool cp437);

/// Types keys (as key_bytes takes them) after any not yet read.
void push_keys(std::initializer_list<int> keys);
void push_keys(const std::vector<int>& keys);
void push_keys(std::string_view keys);

/// Sends bytes as they are, after any not yet read. With `end_input` false
/// the input stays open after them, as a caller who has not hung up: a read
/// past them then waits for ever, so only a wait with a timeout (an Esc's)
/// may follow until the next push.
void push_bytes(std::string_view bytes, bool end_input = true);

/// Sends more bytes on the input that push_bytes(..., false) left open,
/// from any thread: for keys that must come once something else has
/// happened (a board's screen has arrived); `end_input` ends the input
/// after them. False when no input is open.
bool push_more(std::string_view bytes, bool end_input = false);

/// Holds the terminal back (`held`): it takes none of the console's output
/// until it is let go, as a caller on a slow link falls behind.
void hold_output(bool held);

/// True when the console's output is full: the terminal has fallen so far
/// behind that a write would wait.
bool output_full();

/// Puts key codes straight into the console's queue of decoded keys, ahead
/// of any bytes not yet read: for a code no terminal sends (127, which the
/// decoder makes Backspace or Delete).
void queue_key_codes(std::string_view codes);

/// Takes what keys the program left unread.
std::vector<int> keys_left();

/// Every byte the console has sent since it started.
std::string console_output();

/// The console's output decoded by a terminal of the console's charset.
VtTerminal console_terminal();

/// Bells the program has rung: sent to the terminal, or still to be sent.
int bells_rung();

/// What the program wrote to standard error.
std::string console_errors();

/// Runs `body` until the program ends or its keys run out, and finishes
/// the session as the program does (session_end_finish: the goodbye drawn
/// where it shows, the terminal given back, the log written) but for the
/// exit; returns the exit it ended with (input_ended when the keys ran
/// out), or status -1 when `body` returned.
ConsoleExit run_until_exit(const std::function<void()>& body);
