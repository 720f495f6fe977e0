// The telnet protocol's bytes as the tests write them (RFC 854 and the
// options' own RFCs): the commands, the options the program meets, and the
// two sequences tests send most, a command and a window's size.
#pragma once

#include <string>

constexpr char IAC = '\xff', WILL = '\xfb', WONT = '\xfc', DO = '\xfd', DONT = '\xfe', SB = '\xfa',
               SE = '\xf0';
// ECHO (1) is left to the tests that need it: <termios.h> takes the name.
constexpr char BINARY = 0, SGA = 3, STATUS = 5, TTYPE = 24, NAWS = 31, LINEMODE = 34,
               COMPRESS2 = 86;
constexpr char IS = 0, SEND = 1;

/// IAC `verb` `option`.
inline std::string cmd(char verb, char option) {
    return {IAC, verb, option};
}

/// The window's size as a client tells it: IAC SB NAWS, width and height
/// as two bytes each, IAC SE.
inline std::string naws(int cols, int rows) {
    return std::string{IAC,
                       SB,
                       NAWS,
                       static_cast<char>(cols >> 8),
                       static_cast<char>(cols & 0xFF),
                       static_cast<char>(rows >> 8),
                       static_cast<char>(rows & 0xFF),
                       IAC,
                       SE};
}
