// SPDX-License-Identifier: MIT
// A simulated device whose sector erase takes 20 ms instead of its 300 ms,
// for tests that are not about the erase's working time.
#pragma once

#include <chrono>

#include "simulator_options.h"

namespace talveno::cli::testing {

[[nodiscard]] inline devsim::SimulatorOptions QuickErase() {
    devsim::SimulatorOptions options;
    options.eraseTime = std::chrono::milliseconds(20);
    return options;
}

}  // namespace talveno::cli::testing
