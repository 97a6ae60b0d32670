// SPDX-License-Identifier: MIT
// On Windows a console program is stopped by Ctrl+C and Ctrl+Break, and also
// ended by closing its console window, by logging off and by shutting down,
// none of which is a signal. Each raises the same stop, so that a load ends
// after the page under way, switches flash mode out and gives the port its
// settings back.
#include <windows.h>

#include <csignal>

#include "exit_codes.h"
#include "stop_signals.h"

namespace talveno::cli {

namespace {

// Windows ends the process once the handler returns from a close, log-off or
// shut-down event, and at the latest after a few seconds (5 for a closed
// window). The handler waits that long while the program finishes its work;
// the program's own end ends this wait with it.
constexpr DWORD kCloseGraceMs = 4500;

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            InterruptSignal().store(SIGINT);
            if (InterruptFlag().exchange(true)) {
                return FALSE;  // the second one ends the program at once
            }
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            InterruptSignal().store(SIGTERM);
            InterruptFlag().store(true);
            Sleep(kCloseGraceMs);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void InstallStopHandlers() {
    (void)SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

}  // namespace talveno::cli
