// SPDX-License-Identifier: MIT
#include <unistd.h>

#include "terminal.h"

namespace talveno::cli {

void PrepareTerminal() {}

bool StdoutIsTerminal() {
    // isatty returns 1 only for a terminal; 0 and any error both count as not one.
    return ::isatty(STDOUT_FILENO) == 1;
}

bool StderrIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace talveno::cli
