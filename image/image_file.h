// SPDX-License-Identifier: MIT
// Device images on disk: read whole and checked, or refused; written through
// the atomic writer, so an image is never seen half-written.
#pragma once

#include <filesystem>
#include <string>

#include "device_image.h"

namespace talveno::image {

// A regular file of at most kMaxImageBytes, decoded. The error names the file.
[[nodiscard]] ImageDecoding ReadImageFile(const std::filesystem::path& path);

// Empty on success, else why not (naming the file). `digest`, when given,
// gets the SHA-256 of the file written.
[[nodiscard]] std::string WriteImageFile(const std::filesystem::path& path,
                                         const DeviceImage& image, Sha256Digest* digest = nullptr);

}  // namespace talveno::image
