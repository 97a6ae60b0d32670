// SPDX-License-Identifier: MIT
// The parts of the atomic writer both platforms share: what the target is,
// and the temporary's name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace talveno::fileio::detail {

struct Target {
    std::filesystem::path path;  // the file to replace (a link followed)
    bool exists = false;
    std::string refusal;  // why it is not written, empty when it may be
};

// Looks at `path` without writing anything: a regular file or nothing yet
// may be written; a link is followed to the file it names.
[[nodiscard]] Target ResolveTarget(const std::filesystem::path& path);

// A temporary's name for attempt `attempt`: ".tv" + 8 letters + ".tmp",
// different for each process, call and attempt.
[[nodiscard]] std::string TemporaryName(std::uint32_t attempt);

// Attempts before giving up on finding a free name.
inline constexpr std::uint32_t kTemporaryAttempts = 64;

// The folder a temporary for `target` goes in ("." for a bare name).
[[nodiscard]] std::filesystem::path FolderOf(const std::filesystem::path& target);

}  // namespace talveno::fileio::detail
