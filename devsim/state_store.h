// SPDX-License-Identifier: MIT
// The device's memory kept in a folder across runs: one file per FLASH sector
// ("sector-00.bin" .. "sector-14.bin", 65536 bytes each) and the configuration
// record ("config.bin", 72 bytes). A sector without its file reads erased; a
// missing configuration gives the default one.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "device_config.h"

namespace talveno::devsim {

class Device;

class StateStore {
public:
    explicit StateStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // Creates the folder when missing. Empty on success, else why not (not a
    // folder, or one that cannot be looked into).
    [[nodiscard]] std::string prepare() const;

    // Puts what was kept into `device`. Returns notes about files that were
    // there but could not be used (wrong size, not a regular file, unreadable,
    // a configuration whose checksum does not match); those parts stay as a
    // new device has them. Never waits on a file (a FIFO is refused, not
    // opened for reading).
    [[nodiscard]] std::vector<std::string> restore(Device& device) const;

    // Empty on success, else why not.
    [[nodiscard]] std::string saveSector(int sector, std::span<const std::uint8_t> image) const;
    [[nodiscard]] std::string saveConfig(const ConfigRecord& record) const;

    // Fills `image` with the kept image of a sector, an erased one when there
    // is no file. Empty on success, else why the file that is there cannot be
    // taken (`image` then unchanged).
    [[nodiscard]] std::string loadSector(int sector, std::vector<std::uint8_t>& image) const;

    [[nodiscard]] std::filesystem::path sectorFile(int sector) const;
    [[nodiscard]] std::filesystem::path configFile() const { return folder_ / "config.bin"; }

private:
    std::filesystem::path folder_;
};

}  // namespace talveno::devsim
