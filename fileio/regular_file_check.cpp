// SPDX-License-Identifier: MIT
#include "regular_file_check.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "utf8_path.h"

namespace talveno::fileio {

// Character and block devices share one text. Anything else, links and unknown types included,
// becomes "not a file".
std::string FileKindText(std::filesystem::file_type type) {
    using std::filesystem::file_type;
    switch (type) {
        case file_type::directory:
            return "a directory";
        case file_type::fifo:
            return "a FIFO (named pipe)";
        case file_type::socket:
            return "a socket";
        case file_type::character:
        case file_type::block:
            return "a device";
        default:
            return "not a file";
    }
}

FileCheck CheckRegularFile(const std::filesystem::path& path) {
    std::error_code error;
    // Follows symbolic links: a link to a regular file is one.
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // This is tested before the error, so a missing file gets the short reason "no such file".
    if (status.type() == std::filesystem::file_type::not_found) {
        return {false, "no such file"};
    }
    if (error) {
        return {false, ErrorText(error)};
    }
    if (status.type() != std::filesystem::file_type::regular) {
        return {false, FileKindText(status.type()) + ", not a regular file"};
    }
    // A regular file opens at once; this finds a missing read permission.
    errno = 0;
    // errno is cleared first so a stale value from earlier calls is not reported. When the failed
    // open leaves errno at 0, the reason falls back to EACCES.
    std::ifstream probe(path, std::ios::binary);
    if (!probe.is_open()) {
        const int why = errno != 0 ? errno : EACCES;
        return {false, "cannot be opened: " + std::generic_category().message(why)};
    }
    return {true, {}};
}

}  // namespace talveno::fileio
