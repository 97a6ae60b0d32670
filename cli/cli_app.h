// SPDX-License-Identifier: MIT
// The talveno-cli program as a function: arguments in, lines out, an exit code
// back. main() adds only the Ctrl+C handler; tests call it in-process.
#pragma once

#include <cstdint>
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
};

// `arguments` without the program name.
[[nodiscard]] int RunCli(const std::vector<std::string>& arguments, std::ostream& out,
                         std::ostream& err, const RunSettings& settings = {});

}  // namespace talveno::cli
