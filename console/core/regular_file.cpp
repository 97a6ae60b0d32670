/*
 * Opens a path for binary reading only when it names a regular file; otherwise returns an unopened
 * stream.
 */
#include "regular_file.h"

namespace talveno::console {

std::ifstream OpenRegularFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return {};
    }
    return std::ifstream(path, std::ios::binary);
}

}  // namespace talveno::console
