#include "exit_codes.h"

namespace talveno::cli {

namespace {
// Constant-initialised at namespace scope, so the signal handler never runs
// a guarded first-time initialisation.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);
}  // namespace

std::atomic<bool>& InterruptFlag() {
    return interrupted;
}

int WorseExit(int a, int b) {
    // An interruption says most about the run, then a failed device, then a
    // refused input.
    const auto rank = [](int code) {
        switch (code) {
            case kExitOk:
                return 0;
            case kExitUsage:
                return 1;
            case kExitDevice:
                return 2;
            default:
                return 3;
        }
    };
    return rank(a) >= rank(b) ? a : b;
}

}  // namespace talveno::cli
