// SPDX-License-Identifier: MIT
// Whether standard output is a terminal (status --watch then redraws it) and
// whether standard error is (progress then rewrites its line). A terminal
// here is one that takes the escape sequences for that; anything else gets
// plain lines.
#pragma once

namespace talveno::cli {

// Called once before anything is written. On Windows it makes text for a
// console reach it whole as UTF-16 and asks it to take escape sequences;
// redirected output stays UTF-8 bytes.
void PrepareTerminal();

[[nodiscard]] bool StdoutIsTerminal();
[[nodiscard]] bool StderrIsTerminal();

}  // namespace talveno::cli
