// SPDX-License-Identifier: MIT
// Whether standard output is a terminal (status --watch then redraws it) and
// whether standard error is (progress then rewrites its line).
#pragma once

namespace talveno::cli {

[[nodiscard]] bool StdoutIsTerminal();
[[nodiscard]] bool StderrIsTerminal();

}  // namespace talveno::cli
