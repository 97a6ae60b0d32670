// SPDX-License-Identifier: MIT
// The talveno-cli program as a function: arguments in, lines out, an exit code
// back. main() adds only the Ctrl+C handler; tests call it in-process.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace talveno::cli {

struct RunSettings {
    bool terminal = false;          // standard output is a terminal
    bool progressTerminal = false;  // standard error is a terminal
    // Makes each port's drain wait for the line time of the bytes at this
    // rate, as a real UART's does; for pseudo-terminals in tests and
    // benchmarks (0: off).
    std::uint32_t lineTimedBaud = 0;
    // The clock each port's reply waits run on, given the port's name; the
    // steady clock when empty. Tests hand in one they run ahead where they
    // wait for what follows a reply limit, not for the limit itself.
    std::function<std::chrono::milliseconds(const std::string& port)> clock;
};

// `arguments` without the program name.
[[nodiscard]] int RunCli(const std::vector<std::string>& arguments, std::ostream& out,
                         std::ostream& err, const RunSettings& settings = {});

}  // namespace talveno::cli
