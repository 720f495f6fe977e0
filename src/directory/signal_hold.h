// Holding off the termination signals while the directory's files are
// changed together, so that a kill cannot leave them half changed.
#pragma once

#include <signal.h>

/// Holds SIGTERM, SIGHUP, SIGINT and SIGQUIT while it lives: a kill then
/// ends the program after the change, through the usual handlers that put
/// the terminal back.
struct SignalHold {
    sigset_t old;
    SignalHold() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &old);
    }
    ~SignalHold() { sigprocmask(SIG_SETMASK, &old, nullptr); }
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;
};
