#include "exit_codes.h"

namespace talveno::cli {

std::atomic<bool>& InterruptFlag() {
    static std::atomic<bool> flag{false};
    return flag;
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
