// SPDX-License-Identifier: MIT
#include "regular_file.h"

#include "regular_file_check.h"

namespace talveno::console {

// Returns an unopened stream when the regular-file check fails, else the path opened for binary
// reading.
std::ifstream OpenRegularFile(const std::filesystem::path& path) {
    if (!fileio::CheckRegularFile(path).ok) {
        return {};
    }
    return std::ifstream(path, std::ios::binary);
}

}  // namespace talveno::console
