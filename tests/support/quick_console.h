// SPDX-License-Identifier: MIT
// The console's options for a window test that is not about the link's
// timing: its fixed pauses and the window's own pass at once, and its worker
// runs the quick cycle. The device and the waits' clock stay real.
#pragma once

#include <chrono>
#include <cstdint>

#include "device_session.h"
#include "main_form.h"
#include "qt_pump.h"
#include "test_clocks.h"

namespace testing_support {

inline talveno::console::ConsoleOptions QuickConsoleOptions() {
    talveno::console::ConsoleOptions options;
    options.pause = InstantPause;
    options.linkCycleMs = kQuickCycleMs;
    return options;
}

// Serves the window until the link has run `cycles` more exchange cycles;
// false when they did not come within `limit`. For checks counted in cycles
// (a status poll every sixth), whatever the cycle's length.
inline bool RunCycles(talveno::console::DeviceSession& session, std::uint64_t cycles,
                      std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const std::uint64_t until = session.schedulerPasses() + cycles;
    return PumpUntil([&] { return session.schedulerPasses() >= until; }, limit);
}

}  // namespace testing_support
