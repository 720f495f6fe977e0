// The commands of the list and the selection menu, read from the keys.
//
// Both screens read keys the same way: the keypad's cursor keys and the
// digits they stand on (on the keypad or the main keyboard) are one and
// the same command, so that a PC keyboard without cursor keys works too.
// Any other extended key's scan code counts as the character with that
// code (scan code 32, Alt+D, thus acts as Space).
#pragma once

enum class Command {
    kNone,  ///< a key neither screen uses
    kUp,
    kDown,
    kLeft,
    kRight,
    kHome,
    kEnd,
    kPgUp,
    kPgDn,
    kEnter,
    kSpace,
    kEscape,
    kCtrlC,
    kAdd,     ///< 'a'
    kEdit,    ///< 'e'
    kDelete,  ///< 'd'
    kSelect,  ///< 's'
    kQuit,    ///< 'q'
    kFind,    ///< '/'
    kHide,    ///< 'n': the list hides the boards that do not answer, or shows them
    kCall,    ///< 'c'
};

struct CommandKey {
    Command command = Command::kNone;
    int key = 0;  ///< the character read (an extended key's scan code): what a screen passes on
};

/// Waits for a whole key and says which command it is.
CommandKey command_read();
