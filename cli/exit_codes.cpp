// SPDX-License-Identifier: MIT
#include "exit_codes.h"

namespace talveno::cli {

namespace {
// Constant-initialised at namespace scope, so the signal handler never runs
// a guarded first-time initialisation.
std::atomic<bool> interrupted{false};
std::atomic<int> interruptSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
constexpr int kSignalExitBase = 128;
}  // namespace

std::atomic<bool>& InterruptFlag() {
    return interrupted;
}

std::atomic<int>& InterruptSignal() {
    return interruptSignal;
}

int InterruptedExitCode() {
    const int signal = interruptSignal.load();
    return signal > 0 ? kSignalExitBase + signal : kExitInterrupted;
}

int WorseExit(int a, int b) {
    // A device whose mode is unknown says most about the run, as the operator
    // must act on it; then an interruption, lost results, a failed device and
    // a refused input.
    const auto rank = [](int code) {
        switch (code) {
            case kExitOk:
                return 0;
            case kExitUsage:
                return 1;
            case kExitDevice:
                return 2;
            case kExitOutput:
                return 3;
            case kExitModeUnknown:
                return 5;
            default:
                return 4;
        }
    };
    return rank(a) >= rank(b) ? a : b;
}

}  // namespace talveno::cli
