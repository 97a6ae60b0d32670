// Whether standard output is a terminal (progress then rewrites its line).
#pragma once

namespace talveno::cli {

[[nodiscard]] bool StdoutIsTerminal();

}  // namespace talveno::cli
