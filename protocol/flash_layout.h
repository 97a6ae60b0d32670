// SPDX-License-Identifier: MIT
// The device's message FLASH as the load writes it: one 64 KiB sector per
// message (15 sectors), 256 pages of 256 bytes, each 16-bit sample stored high
// byte first; and the page write's payload that carries one page.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "decoded.h"

namespace talveno::protocol {

inline constexpr int kSectorCount = 15;  // messages #00..#14
inline constexpr int kMessageCount = kSectorCount;

// A voice message as the device plays it: mono 16-bit samples at 8000 Hz, at
// most 65532 data bytes (just over four seconds) in one sector.
inline constexpr std::uint32_t kMessageSampleRate = 8000;
inline constexpr std::uint16_t kMessageBitsPerSample = 16;
inline constexpr std::uint16_t kMessageChannels = 1;
inline constexpr std::uint32_t kMaxMessageBytes = 65532;
inline constexpr std::size_t kPageSize = 256;
inline constexpr std::size_t kPagesPerSector = 256;
inline constexpr std::size_t kSectorSize = kPageSize * kPagesPerSector;  // 65536

// PagePayload: 256 image bytes, then the sector number, then the page number.
inline constexpr std::size_t kPageImageOffset = 0;
inline constexpr std::size_t kPageSectorOffset = 256;
inline constexpr std::size_t kPageNumberOffset = 257;
inline constexpr std::size_t kPagePayloadSize = 258;

using PagePayload = std::array<std::uint8_t, kPagePayloadSize>;
using SectorImage = std::array<std::uint8_t, kSectorSize>;

// The sector as the device stores it: from `raw` (sample data, 16-bit low byte
// first as in a WAV file, zero past its end), every byte pair swapped. Bytes
// of `raw` past one sector are not taken.
[[nodiscard]] std::unique_ptr<SectorImage> BuildSectorImage(std::span<const std::uint8_t> raw);

// The other way: the sample data of a sector's bytes, every pair swapped
// back. An odd last byte is dropped.
[[nodiscard]] std::vector<std::uint8_t> SectorSampleBytes(std::span<const std::uint8_t> image);

// Page p of sector n: image bytes 256p..256p+255, then n, then p.
[[nodiscard]] PagePayload EncodePagePayload(const SectorImage& image, std::uint8_t sector,
                                            std::uint8_t page);

struct PageWrite {
    int sector = 0;
    int page = 0;
    std::array<std::uint8_t, kPageSize> image{};
};

// Fails on fewer than 258 bytes or a sector number above 14. Never reads past
// `payload`.
[[nodiscard]] Decoded<PageWrite> DecodePagePayload(std::span<const std::uint8_t> payload);

}  // namespace talveno::protocol
