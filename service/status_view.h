// SPDX-License-Identifier: MIT
// What the console shows of the status exchange: each input as the status page
// reads it, and the operator's simulated inputs that every status request
// carries (protocol/status_block.h holds both payloads' layouts).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "status_block.h"

namespace talveno::console {

using protocol::kActiveLevelOffset;
using protocol::kAnalog1Offset;
using protocol::kAnalog2Offset;
using protocol::kCounterOffset;
using protocol::kEnableOffset;
using protocol::kInputCount;
using protocol::kSimFuelOffset;
using protocol::kSimTemperaturaOffset;
using protocol::kSimTogglesHighOffset;
using protocol::kSimTogglesLowOffset;
using protocol::kSimulationBlockSize;
using protocol::kStateOffset;
using protocol::kStatusBlockSize;
using protocol::SimulationBlock;
using protocol::StatusBlock;

// The operator's simulated inputs, sent to the device with each status request.
struct SimulationState {
    std::array<std::uint8_t, 32> simToggles{};  // 0 or 1; entries 0..15 are sent
    std::uint16_t simFuel = 0;                  // АД1 slider, 0..200
    std::uint16_t simTemperatura = 0;           // АД2 slider, 0..200
};

// The low bytes of the two analog values and toggles 0..15.
[[nodiscard]] SimulationBlock BuildSimulationBlock(const SimulationState& sim);

// What the status page shows of input i.
struct InputReading {
    std::uint8_t state = 0;
    std::uint8_t activeLevel = 0;
    std::int16_t counter = 0;  // 16 bits read as signed: 0xFFFF shows as -1
    bool enabled = false;
    [[nodiscard]] bool atActiveLevel() const { return state == activeLevel; }
};

// The block as protocol's decoder reads it; a whole block always decodes.
[[nodiscard]] protocol::DeviceStatus StatusOf(const StatusBlock& block);

// Input i of 0..14 as the status page shows it; nothing for an i past them.
[[nodiscard]] InputReading ReadInput(const protocol::DeviceStatus& status, std::size_t i);
[[nodiscard]] InputReading ReadInput(const StatusBlock& block, std::size_t i);

// Each simulated input starts at the level opposite to the device's active
// level: entry i := 1 when byte 32 + i is zero, else 0, for all 32 entries.
void PrimeToggles(const StatusBlock& block, SimulationState& sim);

}  // namespace talveno::console
