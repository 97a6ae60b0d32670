// SPDX-License-Identifier: MIT
// What the device puts into a status reply and takes from a status request's
// simulation block (protocol/status_block.h holds both layouts).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "device_config.h"
#include "input_levels.h"
#include "status_block.h"

namespace talveno::devsim {

using protocol::kStatusBlockSize;
using protocol::StatusBlock;

// Everything a status reply reports.
struct StatusReport {
    InputLevels levels;
    std::array<std::uint8_t, kInputCount> states{};  // 0/1; analog: reading above threshold
    std::array<std::uint16_t, kInputCount> counters{};
};

// A status reply: states 0/1, active levels 0/1 and enables 1/0 as `config`
// gives them, the counters and the analog readings.
[[nodiscard]] StatusBlock EncodeStatusReport(const StatusReport& report,
                                             const ConfigRecord& config);

// The input levels a status request asks for in remote mode. The bits of the
// analog inputs (13, 14) and of the unused bit 15 are ignored: the analog
// channels take the readings of bytes 2 and 3. Fails on fewer than 10 bytes.
// Never reads past `payload`.
[[nodiscard]] Decoded<InputLevels> RemoteLevels(std::span<const std::uint8_t> payload);

}  // namespace talveno::devsim
