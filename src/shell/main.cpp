#include <cstdio>

#include "console/console.h"
#include "shell/main_loop.h"

int main() {
    if (!con_start(ConsoleOptions{})) {
        std::perror("dialboard: cannot set up the terminal");
        return 1;
    }
    main_loop();
}
