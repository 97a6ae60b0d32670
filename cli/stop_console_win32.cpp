// On Windows a console program is also ended by closing its console window,
// by logging off and by shutting down, none of which is a signal. Each raises
// the same stop as Ctrl+C, so that a load ends after the page under way,
// switches flash mode out and gives the port its settings back.
//
// Linked into the program itself and installed before main() runs, so that
// main's own Ctrl+C handler (the C run-time's, added later) still comes first
// for Ctrl+C: the console calls the handlers last-added first, and this one
// sees only what the run-time leaves, the close, log-off and shut-down events
// and Ctrl+Break.
#include <windows.h>

#include "exit_codes.h"

namespace talveno::cli {
namespace {

// Windows ends the process once the handler returns from a close, log-off or
// shut-down event, and at the latest after a few seconds (5 for a closed
// window). The handler waits that long, while main finishes the work and
// returns; main's return ends the process, this wait with it.
constexpr DWORD kCloseGraceMs = 4500;

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            if (InterruptFlag().exchange(true)) {
                return FALSE;  // the second one ends the program at once
            }
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            InterruptFlag().store(true);
            Sleep(kCloseGraceMs);
            return TRUE;
        default:
            return FALSE;
    }
}

struct ConsoleStop {
    ConsoleStop() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }
};
const ConsoleStop installed;

}  // namespace
}  // namespace talveno::cli
