/*
 * Turns key presses into commands by two table lookups: an extended key is first folded onto a
 * digit or its bare scan code, then the result is looked up as a character. A key without a
 * command still reaches the caller, with kNone.
 */
#include "ui/command.h"

#include "console/console.h"
#include "console/keys.h"

namespace {

// The keypad's keys and the digits printed on them.
struct KeypadKey {
    int scan;
    int digit;
};
constexpr KeypadKey kKeypad[] = {
    {kScanHome, '7'},  {kScanUp, '8'},  {kScanPgUp, '9'}, {kScanLeft, '4'},
    {kScanRight, '6'}, {kScanEnd, '1'}, {kScanDown, '2'}, {kScanPgDn, '3'},
};

struct CommandOfKey {
    int key;
    Command command;
};
constexpr CommandOfKey kCommands[] = {
    {'8', Command::kUp},     {'2', Command::kDown},          {'4', Command::kLeft},
    {'6', Command::kRight},  {'7', Command::kHome},          {'1', Command::kEnd},
    {'9', Command::kPgUp},   {'3', Command::kPgDn},          {kKeyEnter, Command::kEnter},
    {' ', Command::kSpace},  {kKeyEscape, Command::kEscape}, {kKeyCtrlC, Command::kCtrlC},
    {'a', Command::kAdd},    {'e', Command::kEdit},          {'d', Command::kDelete},
    {'s', Command::kSelect}, {'q', Command::kQuit},          {'/', Command::kFind},
    {'n', Command::kHide},   {'c', Command::kCall},
};

int read_keypad_key() {
    const int key = con_read_key();
    if (key != 0) return key;
    // A zero from the first read announces an extended key; its scan code must be read too, or it
    // would pass for the next key.
    const int scan = con_read_key();
    for (const KeypadKey& k : kKeypad)
        if (k.scan == scan) return k.digit;
    return scan;
}

}  // namespace

CommandKey command_read() {
    const int key = read_keypad_key();
    // The Up key arrives here as '8' and gives kUp with key '8', not its scan code.
    for (const CommandOfKey& c : kCommands)
        if (c.key == key) return CommandKey{c.command, key};
    return CommandKey{Command::kNone, key};
}
