// SPDX-License-Identifier: MIT
// Writing a file so that it is never seen half-written, for every file the
// programs write outside Qt (the command line's outputs, the converted WAV
// files, the simulated device's state and exports; the console's own files
// have QSaveFile):
//  - the target is looked at first: a directory, a device, a FIFO or a socket
//    is refused before anything is written (`convert x.wav /dev/null` never
//    replaces /dev/null);
//  - a target that is a symbolic link is followed: the file it names is
//    replaced and the link stays; a link to nothing is refused;
//  - the bytes go to a new temporary file beside the target with a short name
//    of its own (".tv" + 8 letters + ".tmp"), created exclusively and never
//    through a link, so a planted link, another writer's temporary or an
//    existing "<out>.tmp" is never touched, and a target name of 255 bytes
//    still works;
//  - it gets the target's permissions (a 0600 file stays 0600), is written,
//    synced to the disk, renamed over the target, and the folder is synced;
//  - on any failure (a full disk, a size limit) the temporary is removed and
//    the old file is left whole; a stop signal that comes meanwhile waits
//    until the temporary is renamed or removed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace talveno::fileio {

// Empty on success, else why not, without the path: "a FIFO (named pipe),
// not a regular file", "write: No space left on device", ...
[[nodiscard]] std::string WriteFileAtomically(const std::filesystem::path& path,
                                              std::span<const std::uint8_t> bytes);

[[nodiscard]] inline std::string WriteFileAtomically(const std::filesystem::path& path,
                                                     std::string_view text) {
    return WriteFileAtomically(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// What WriteFileAtomically would refuse before writing, asked before the
// work that makes the bytes (a device's reply, a conversion): empty when the
// target may be written, else why not ("no such folder", "a directory, not a
// regular file", ...).
[[nodiscard]] std::string CheckWritableTarget(const std::filesystem::path& path);

// Whether `name` (a file name without its folder) is one of the temporaries
// above; for tests and clean-ups.
[[nodiscard]] bool IsAtomicTemporaryName(std::string_view name);

}  // namespace talveno::fileio
