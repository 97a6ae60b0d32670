// SPDX-License-Identifier: MIT
#include "flash_memory.h"

#include <algorithm>

namespace talveno::devsim {

namespace {

// Holds the simulated flash as a single byte array of kSectorCount sectors, every byte starting
// erased. erase resets a whole sector to kErasedByte. program ANDs a page into place, so a bit
// that is 0 stays 0 until its sector is erased. Both mark the sector as changed, and
// takeChangedSectors reports and clears those marks for whoever saves them. restore loads a saved
// sector image without marking it, so restored data is not saved again.
bool ValidSector(int sector) {
    return sector >= 0 && sector < kSectorCount;
}

std::size_t SectorStart(int sector) {
    return static_cast<std::size_t>(sector) * kSectorSize;
}

}  // namespace

FlashMemory::FlashMemory() : bytes_(SectorStart(kSectorCount), kErasedByte) {}

bool FlashMemory::erase(int sector) {
    if (!ValidSector(sector)) {
        return false;
    }
    std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(SectorStart(sector)), kSectorSize,
                kErasedByte);
    changed_[static_cast<std::size_t>(sector)] = true;
    return true;
}

bool FlashMemory::program(const PageWrite& write) {
    if (!ValidSector(write.sector) || write.page < 0 ||
        static_cast<std::size_t>(write.page) >= kPagesPerSector) {
        return false;
    }
    const std::size_t start =
        SectorStart(write.sector) + static_cast<std::size_t>(write.page) * kPageSize;
    for (std::size_t i = 0; i < kPageSize; ++i) {
        // ANDing means 0xFF over 0x5A leaves 0x5A, and 0x0F over 0xF0 gives 0x00.
        bytes_[start + i] &= write.image[i];
    }
    changed_[static_cast<std::size_t>(write.sector)] = true;
    return true;
}

bool FlashMemory::restore(int sector, std::span<const std::uint8_t> image) {
    // Only an image exactly one sector long is accepted.
    if (!ValidSector(sector) || image.size() != kSectorSize) {
        return false;
    }
    std::copy(image.begin(), image.end(),
              bytes_.begin() + static_cast<std::ptrdiff_t>(SectorStart(sector)));
    return true;
}

std::span<const std::uint8_t> FlashMemory::sector(int sector) const {
    if (!ValidSector(sector)) {
        return {};
    }
    return std::span<const std::uint8_t>(bytes_).subspan(SectorStart(sector), kSectorSize);
}

// Sectors are reported in ascending order. Each mark is cleared as it is taken, so each change is
// reported once.
std::vector<int> FlashMemory::takeChangedSectors() {
    std::vector<int> sectors;
    for (int s = 0; s < kSectorCount; ++s) {
        if (changed_[static_cast<std::size_t>(s)]) {
            sectors.push_back(s);
            changed_[static_cast<std::size_t>(s)] = false;
        }
    }
    return sectors;
}

}  // namespace talveno::devsim
