// SPDX-License-Identifier: MIT
// The console's options for a window test that is not about the link's fixed
// pauses: they pass at once. The worker's 50 ms cycle, the device and the
// window's own pauses stay real.
#pragma once

#include "main_form.h"
#include "test_clocks.h"

namespace testing_support {

inline talveno::console::ConsoleOptions QuickConsoleOptions() {
    talveno::console::ConsoleOptions options;
    options.pause = InstantPause;
    return options;
}

}  // namespace testing_support
