// SPDX-License-Identifier: MIT
// A Windows console shows the OEM code page (866 on a Russian system) and,
// unless asked, prints escape sequences as they are. The console is switched
// to UTF-8 and to virtual-terminal processing; a console that refuses either
// gets plain lines (no rewritten progress line, no redrawn screen).
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "terminal.h"

namespace talveno::cli {

namespace {

bool utf8Console = false;
bool stdoutEscapes = false;
bool stderrEscapes = false;

// Whether `which` is a console that now takes escape sequences.
bool TakesEscapes(DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr ||
        ::GetConsoleMode(handle, &mode) == 0) {
        return false;  // a file or a pipe
    }
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) {
        return true;
    }
    return ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace

void PrepareTerminal() {
    utf8Console = ::SetConsoleOutputCP(CP_UTF8) != 0;
    stdoutEscapes = TakesEscapes(STD_OUTPUT_HANDLE);
    stderrEscapes = TakesEscapes(STD_ERROR_HANDLE);
}

bool StdoutIsTerminal() {
    return utf8Console && stdoutEscapes;
}

bool StderrIsTerminal() {
    return utf8Console && stderrEscapes;
}

}  // namespace talveno::cli
