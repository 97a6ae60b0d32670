// SPDX-License-Identifier: MIT
#include "settings_on_signal_posix.h"

#include <signal.h>

#include <atomic>

#include "serial_port.h"

namespace talveno::link {

namespace {

// The saved settings of the open ports, where a signal handler can reach
// them: a fixed table, each entry published by its flag once written, so the
// handler never reads half an entry and never allocates or locks.
struct SignalEntry {
    std::atomic<bool> taken{false};
    std::atomic<bool> ready{false};
    int fd = -1;
    termios saved{};
};
constexpr int kSignalEntries = 8;
SignalEntry gSignalEntries[kSignalEntries];
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void PutBackAndEnd(int signal) {
    for (SignalEntry& e : gSignalEntries) {
        if (e.ready.load(std::memory_order_acquire)) {
            (void)::tcsetattr(e.fd, TCSANOW, &e.saved);  // async-signal-safe
        }
    }
    // The handler was reset to the default: the signal, pending until this
    // returns, then ends the program as it would have.
    (void)::raise(signal);
}

}  // namespace

int PublishSettings(int fd, const termios& saved) {
    for (int i = 0; i < kSignalEntries; ++i) {
        bool expected = false;
        if (gSignalEntries[i].taken.compare_exchange_strong(expected, true)) {
            gSignalEntries[i].fd = fd;
            gSignalEntries[i].saved = saved;
            gSignalEntries[i].ready.store(true, std::memory_order_release);
            return i;
        }
    }
    return -1;  // more ports than any program here holds: that one is left out
}

void WithdrawSettings(int entry) {
    if (entry >= 0) {
        gSignalEntries[entry].ready.store(false, std::memory_order_release);
        gSignalEntries[entry].taken.store(false, std::memory_order_release);
    }
}

void PutBackPortSettingsOnSignals() {
    struct sigaction action {};
    action.sa_handler = PutBackAndEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        (void)::sigaction(signal, &action, nullptr);
    }
}

}  // namespace talveno::link
