// SPDX-License-Identifier: MIT
// Opening a file the operator or a script names, for reading. Only a regular
// file (or a link to one) is opened: opening a FIFO blocks until a writer
// comes, a device may never end, a folder has no bytes.
#pragma once

#include <filesystem>
#include <fstream>

namespace talveno::console {

// Opened for binary reading, or not open (missing, not a regular file,
// unreadable).
[[nodiscard]] std::ifstream OpenRegularFile(const std::filesystem::path& path);

}  // namespace talveno::console
