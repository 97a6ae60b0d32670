// SPDX-License-Identifier: MIT
// Whether a path names a regular file that can be read, asked before a file
// is opened: opening a FIFO blocks until a writer comes, a directory or a
// device is no input file, and a symlink loop or an overlong path must end in
// a reason, not an exception. Shared by the command line and the console.
#pragma once

#include <filesystem>
#include <string>

namespace talveno::fileio {

struct FileCheck {
    bool ok = false;
    std::string reason;  // why not, without the path: "no such file", ...
};

[[nodiscard]] FileCheck CheckRegularFile(const std::filesystem::path& path);

// "a directory", "a FIFO (named pipe)", "a device", ...: what a path that is
// no regular file is, for a reason.
[[nodiscard]] std::string FileKindText(std::filesystem::file_type type);

}  // namespace talveno::fileio
