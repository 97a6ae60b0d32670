#include <windows.h>

#include <csignal>

#include "exit_codes.h"
#include "stop_signals.h"

namespace talveno::cli {

namespace {

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            InterruptSignal().store(SIGINT);
            InterruptFlag().store(true);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            // The system ends the process once this returns: hold it while
            // the work switches flash mode out and puts the port back. The
            // program's own end (or the system's time limit) ends the wait.
            InterruptSignal().store(SIGTERM);
            InterruptFlag().store(true);
            Sleep(INFINITE);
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
