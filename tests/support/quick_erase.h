// SPDX-License-Identifier: MIT
// A simulated device whose sector erase takes 20 ms instead of its 300 ms,
// for tests that are not about the erase's working time; the same for
// talveno-devsim started as a program.
#pragma once

#include <chrono>
#include <string>

#include "simulator_options.h"

namespace testing_support {

inline constexpr std::chrono::milliseconds kQuickErase{20};

[[nodiscard]] inline talveno::devsim::SimulatorOptions QuickErase() {
    talveno::devsim::SimulatorOptions options;
    options.eraseTime = kQuickErase;
    return options;
}

// talveno-devsim's option for the same.
[[nodiscard]] inline std::string QuickEraseOption() {
    return "--erase-ms " + std::to_string(kQuickErase.count());
}

}  // namespace testing_support
