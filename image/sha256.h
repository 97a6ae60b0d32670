// SPDX-License-Identifier: MIT
// SHA-256 (FIPS 180-4) of bytes in memory, for the device image's check of
// each sound and of the whole file. Written here rather than taken from a
// cryptographic library: the image needs only this digest, and the Windows
// cross build would otherwise have to build such a library as it builds the
// audio ones. Pinned by the standard's test vectors (tests/image).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace talveno::image {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
public:
    Sha256();
    void add(std::span<const std::uint8_t> bytes);
    // The digest of everything added; the object is spent afterwards.
    [[nodiscard]] Sha256Digest finish();

private:
    void compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> block_{};
    std::size_t blockFill_ = 0;
    std::uint64_t totalBytes_ = 0;
};

[[nodiscard]] Sha256Digest Sha256Of(std::span<const std::uint8_t> bytes);

// Lower-case hexadecimal, 64 characters, as sha256sum prints it.
[[nodiscard]] std::string DigestHex(const Sha256Digest& digest);

}  // namespace talveno::image
