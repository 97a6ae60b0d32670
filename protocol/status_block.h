// SPDX-License-Identifier: MIT
// The two payloads of the status exchange: the 186-byte StatusBlock the device
// answers with, and the 10-byte SimulationBlock every status request carries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "decoded.h"

namespace talveno::protocol {

inline constexpr std::size_t kInputCount = 15;  // 13 discrete, then two analog
inline constexpr std::size_t kAnalogChannels = 2;
inline constexpr std::size_t kFirstAnalogInput = kInputCount - kAnalogChannels;

// StatusBlock, offsets from the first payload byte; input i = 0..14.
inline constexpr std::size_t kStatusBlockSize = 186;
inline constexpr std::size_t kStateOffset = 0;         // + i
inline constexpr std::size_t kActiveLevelOffset = 32;  // + i
inline constexpr std::size_t kEnableOffset = 64;       // + i, nonzero = enabled
inline constexpr std::size_t kCounterOffset = 96;      // + 2i, 16 bits, low byte first
inline constexpr std::size_t kAnalog1Offset = 178;     // АД1 reading, 0..255
inline constexpr std::size_t kAnalog2Offset = 179;     // АД2 reading, 0..255

using StatusBlock = std::array<std::uint8_t, kStatusBlockSize>;

struct InputStatus {
    std::uint8_t state = 0;
    std::uint8_t activeLevel = 0;
    std::uint8_t enable = 0;
    std::uint16_t counter = 0;
    friend bool operator==(const InputStatus&, const InputStatus&) = default;
};

struct DeviceStatus {
    std::array<InputStatus, kInputCount> inputs{};
    std::array<std::uint8_t, kAnalogChannels> analog{};  // АД1, АД2
    friend bool operator==(const DeviceStatus&, const DeviceStatus&) = default;
};

// Bytes the layout does not name are zero.
[[nodiscard]] StatusBlock EncodeStatusBlock(const DeviceStatus& status);
// Fails on fewer than 186 bytes. Never reads past `payload`.
[[nodiscard]] Decoded<DeviceStatus> DecodeStatusBlock(std::span<const std::uint8_t> payload);

// SimulationBlock: inputs 0..7 in byte 0 (input 0 in bit 7 down to input 7 in
// bit 0), inputs 8..15 in byte 1 likewise, the two analog values in bytes 2
// and 3, bytes 4..9 zero.
inline constexpr std::size_t kSimulationBlockSize = 10;
inline constexpr std::size_t kSimTogglesLowOffset = 0;
inline constexpr std::size_t kSimTogglesHighOffset = 1;
inline constexpr std::size_t kSimFuelOffset = 2;         // АД1
inline constexpr std::size_t kSimTemperaturaOffset = 3;  // АД2
inline constexpr std::size_t kSimToggleBits = 16;

using SimulationBlock = std::array<std::uint8_t, kSimulationBlockSize>;

struct SimulationInputs {
    std::array<bool, kSimToggleBits> toggles{};
    std::array<std::uint8_t, kAnalogChannels> analog{};
    friend bool operator==(const SimulationInputs&, const SimulationInputs&) = default;
};

[[nodiscard]] SimulationBlock EncodeSimulationBlock(const SimulationInputs& inputs);
// Fails on fewer than 10 bytes. Never reads past `payload`.
[[nodiscard]] Decoded<SimulationInputs> DecodeSimulationBlock(
    std::span<const std::uint8_t> payload);

}  // namespace talveno::protocol
