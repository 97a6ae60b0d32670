// SPDX-License-Identifier: MIT
#include <csignal>

#include "exit_codes.h"
#include "serial_port.h"
#include "stop_signals.h"

namespace talveno::cli {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Async-signal-safe: lock-free atomics and sigaction only. The second
// request is served by the link's handlers, which put the open ports'
// settings back and end the program as the signal says.
extern "C" void OnStopSignal(int signal) {
    InterruptSignal().store(signal);
    InterruptFlag().store(true);
    link::PutBackPortSettingsOnSignals();
}

}  // namespace

void InstallStopHandlers() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : kStopSignals) {
        (void)::sigaction(signal, &action, nullptr);
    }
    // A file-size limit makes a write fail with an error instead of ending
    // the program halfway through a file.
    (void)std::signal(SIGXFSZ, SIG_IGN);
    // A reader of the results that went away (`| head -1`) makes a write fail
    // with EPIPE, which the output notes, instead of ending the program in
    // the middle of a load with the device in flash mode.
    (void)std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace talveno::cli
