// The command line's exit codes.
#pragma once

#include <atomic>

namespace talveno::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitDevice = 1;  // the port or the device failed
inline constexpr int kExitUsage = 2;   // bad usage or a bad input file
inline constexpr int kExitInterrupted = 130;

// Raised by Ctrl+C (the program's signal handler) or by a test. Work stops at
// its next safe point: a load after the current page's acknowledgement.
[[nodiscard]] std::atomic<bool>& InterruptFlag();

// The worst of two outcomes, for several ports served at once.
[[nodiscard]] int WorseExit(int a, int b);

}  // namespace talveno::cli
