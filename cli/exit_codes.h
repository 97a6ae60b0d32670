// SPDX-License-Identifier: MIT
// The command line's exit codes.
#pragma once

#include <atomic>

namespace talveno::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitDevice = 1;  // the port or the device failed
inline constexpr int kExitUsage = 2;   // bad usage or a bad input file: nothing was sent
// A result (standard output) or an output file could not be written; what the
// device was asked was done as far as the other codes say.
inline constexpr int kExitOutput = 3;
// A flash mode request went out more than once: the device toggles on each,
// so whether it is still in flash mode is unknown.
inline constexpr int kExitModeUnknown = 4;
inline constexpr int kExitInterrupted = 130;  // 128 + SIGINT

// Raised by Ctrl+C, SIGTERM or SIGHUP (the program's signal handlers) or by a
// test. Work stops at its next safe point: a load after the page or erase
// under way, and flash mode out still goes.
[[nodiscard]] std::atomic<bool>& InterruptFlag();
// The signal that raised it, 0 when none did (a test).
[[nodiscard]] std::atomic<int>& InterruptSignal();
// 128 + the signal, as a shell reports a program that the signal ended:
// 130 for SIGINT (also when no signal raised the flag), 143 for SIGTERM, 129
// for SIGHUP.
[[nodiscard]] int InterruptedExitCode();

// The worst of two outcomes, for several ports served at once.
[[nodiscard]] int WorseExit(int a, int b);

}  // namespace talveno::cli
