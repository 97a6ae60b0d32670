// SPDX-License-Identifier: MIT
#include <io.h>
#include <stdio.h>

#include "terminal.h"

namespace talveno::cli {

bool StdoutIsTerminal() {
    return ::_isatty(::_fileno(stdout)) != 0;
}

bool StderrIsTerminal() {
    return ::_isatty(::_fileno(stderr)) != 0;
}

}  // namespace talveno::cli
