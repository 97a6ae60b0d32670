// SPDX-License-Identifier: MIT
#include "flash_layout.h"

#include <algorithm>

namespace talveno::protocol {

std::unique_ptr<SectorImage> BuildSectorImage(std::span<const std::uint8_t> raw) {
    // The zero fill means a short `raw` leaves the rest of the sector 0. With an odd length, the
    // last raw byte 2k lands at 2k+1 and its partner 2k stays 0.
    auto image = std::make_unique<SectorImage>();
    image->fill(0);
    const std::size_t n = std::min(raw.size(), kSectorSize);
    for (std::size_t i = 0; i < n; ++i) {
        // Raw byte i goes to the other byte of its pair.
        (*image)[i ^ 1U] = raw[i];
    }
    return image;
}

std::vector<std::uint8_t> SectorSampleBytes(std::span<const std::uint8_t> image) {
    // The size is rounded down to even so that i^1 never indexes past `image`; a 5-byte image
    // yields 4 bytes.
    std::vector<std::uint8_t> raw(image.size() - image.size() % 2);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        raw[i] = image[i ^ 1U];
    }
    return raw;
}

PagePayload EncodePagePayload(const SectorImage& image, std::uint8_t sector, std::uint8_t page) {
    PagePayload payload{};
    // Page 255 starts at 65280 and ends exactly at 65536, so every uint8_t page fits the sector.
    // The sector number is stored without checking.
    const std::size_t from = static_cast<std::size_t>(page) * kPageSize;
    std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(from), kPageSize,
                payload.begin() + kPageImageOffset);
    payload[kPageSectorOffset] = sector;
    payload[kPageNumberOffset] = page;
    return payload;
}

Decoded<PageWrite> DecodePagePayload(std::span<const std::uint8_t> payload) {
    if (payload.size() < kPagePayloadSize) {
        return Decoded<PageWrite>::failure("page payload shorter than 258 bytes");
    }
    PageWrite write;
    write.sector = payload[kPageSectorOffset];
    write.page = payload[kPageNumberOffset];
    // Only the sector needs a range check, because a uint8_t page is always 0..255. Bytes past 258
    // are ignored.
    if (write.sector >= kSectorCount) {
        return Decoded<PageWrite>::failure("no such sector");
    }
    std::copy_n(payload.begin() + kPageImageOffset, kPageSize, write.image.begin());
    return Decoded<PageWrite>::success(write);
}

}  // namespace talveno::protocol
