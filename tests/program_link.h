// Starting the real program as its callers do: on a pseudo-terminal, or as
// a BBS starts a door, over pipes or a socket. For the door tests' driver
// and the benchmarks.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

enum class Link {
    kPipes,   ///< standard input and output are two pipes
    kSocket,  ///< both are one end of a socket pair, as a telnet door gets
    kPty,     ///< a pseudo-terminal of 80 x 25 in a UTF-8 locale, the controlling one
    kHandle,  ///< one end of a socket pair as descriptor 7, as a BBS hands a door its
              ///< caller; standard input and output on /dev/null
};

/// The descriptor a kHandle program gets its caller on.
inline constexpr int kHandleFd = 7;

struct ProgramLink {
    pid_t pid = -1;
    int to = -1;           ///< where typed bytes go
    int from = -1;         ///< where the program's output is read
    bool same_fd = false;  ///< socket and pty: one descriptor both ways
    std::string error;     ///< why it did not start, when pid is -1
};

/// Starts `program` with `args` in `folder`. Returns once the program
/// runs (its terminal open, so a pty's master never reads as hung up before
/// it), or with pid -1 and `error` said.
ProgramLink program_start(Link link, const std::string& folder, const std::string& program,
                          const std::vector<std::string>& args = {});
