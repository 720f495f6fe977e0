// The console's input: bytes from the caller's line to keys. It reads the
// line (telnet commands taken out and answered, a window's size taken),
// keeps what was typed ahead (bounded), decodes keys as the PC keyboard
// gives them, asks a caller's terminal what it is (con_probe), and sees a
// hang-up or a fatal signal, which end the session (ConsoleEnd).
//
// The screens wait for keys through key_wait.h; these are the pieces the
// console's files build their waits from.
#pragma once

#include <cstdint>

/// Reads what input there is, waiting up to `timeout_ms` (-1: for ever),
/// into the typeahead, telnet commands taken out. Returns what term_read
/// did (bytes that were all telnet commands still count as bytes read, not
/// as the wait running out, which would end a pending Esc's wait early).
/// A fatal signal ends the session (kSignal); kReadEnd is left to the
/// caller, who may still have keys to take before the hang-up.
long con_input_read(int timeout_ms);

/// Decodes one key from the bytes read so far into the queue of keys
/// (an extended key as 0 and its scan code); false when there is none yet.
/// `final`: no more bytes are coming for now.
bool con_input_decode(bool final);

/// True when a decoded key waits in the queue.
bool con_input_has_key();

/// Takes the next key value from the queue (which must hold one).
int con_input_pop();

/// Drops every key decoded and every byte read and not yet decoded.
void con_input_clear();

/// True when a whole key is already there to be read: decoded, read and not
/// yet decoded, or waiting unread now. Nothing is waited for; a lone Esc at
/// the end of what is there is not yet a key.
bool con_input_key_waiting();

/// How long a lone Esc waits for the rest of a sequence.
int con_input_escape_wait_ms();

/// Asks the caller's terminal, with cursor-position reports, whether it
/// takes UTF-8 and, unless known already, its size; sets the output's
/// character set (CP437 when nothing answers) and the size found. Waits at
/// most kProbeWaitMs in all; keys typed meanwhile are kept for the key
/// reads (up to kTypeaheadMax bytes: the rest of a flood is dropped, its
/// replies still found), and what the probe drew is erased. `naws_may_come`: we are the
/// telnet server and asked for the window's size; the terminal is asked
/// for it only when that has not come by its first answers. con_start
/// calls it for a caller's link when the character set is kAuto.
void con_probe(bool naws_may_come = false);
