// SPDX-License-Identifier: MIT
#include "status_block.h"

#include <algorithm>

namespace talveno::protocol {

namespace {

constexpr std::size_t kBitsPerByte = 8;

// Packs toggles first..first+7 into one byte, the first toggle in bit 7 and the eighth in bit 0.
// For example, with only toggles 0 and 2 set and first = 0, the result is 0x80 | 0x20 = 0xA0. The
// callers pass 0 and 8, which stay within the 16 toggles.
std::uint8_t PackEight(const SimulationInputs& inputs, std::size_t first) {
    std::uint8_t packed = 0;
    for (std::size_t k = 0; k < kBitsPerByte; ++k) {
        if (inputs.toggles[first + k]) {
            packed = static_cast<std::uint8_t>(packed | (0x80U >> k));
        }
    }
    return packed;
}

}  // namespace

// The block starts all zero, and only the named offsets are written, so the gaps between the
// tables stay zero.
StatusBlock EncodeStatusBlock(const DeviceStatus& status) {
    StatusBlock block{};
    for (std::size_t i = 0; i < kInputCount; ++i) {
        const InputStatus& in = status.inputs[i];
        block[kStateOffset + i] = in.state;
        block[kActiveLevelOffset + i] = in.activeLevel;
        block[kEnableOffset + i] = in.enable;
        // The counters are stored low byte first. For example, input 1 with counter 0x1234 puts
        // 0x34 at byte 98 and 0x12 at byte 99.
        block[kCounterOffset + 2 * i] = static_cast<std::uint8_t>(in.counter & 0xFF);
        block[kCounterOffset + 2 * i + 1] = static_cast<std::uint8_t>(in.counter >> 8);
    }
    block[kAnalog1Offset] = status.analog[0];
    block[kAnalog2Offset] = status.analog[1];
    return block;
}

Decoded<DeviceStatus> DecodeStatusBlock(std::span<const std::uint8_t> payload) {
    // The whole 186 bytes are required, even though the highest offset read is 179. A short reply
    // is refused before any byte is indexed.
    if (payload.size() < kStatusBlockSize) {
        return Decoded<DeviceStatus>::failure("status block shorter than 186 bytes");
    }
    DeviceStatus status;
    for (std::size_t i = 0; i < kInputCount; ++i) {
        InputStatus& in = status.inputs[i];
        in.state = payload[kStateOffset + i];
        in.activeLevel = payload[kActiveLevelOffset + i];
        in.enable = payload[kEnableOffset + i];
        // This undoes the split in EncodeStatusBlock: the low byte at 96 + 2i and the high byte at
        // the next position.
        in.counter = static_cast<std::uint16_t>(payload[kCounterOffset + 2 * i] |
                                                (payload[kCounterOffset + 2 * i + 1] << 8));
    }
    status.analog = {payload[kAnalog1Offset], payload[kAnalog2Offset]};
    return Decoded<DeviceStatus>::success(status);
}

// The value-initialised block keeps bytes 4..9 zero.
SimulationBlock EncodeSimulationBlock(const SimulationInputs& inputs) {
    SimulationBlock block{};
    block[kSimTogglesLowOffset] = PackEight(inputs, 0);
    block[kSimTogglesHighOffset] = PackEight(inputs, kBitsPerByte);
    block[kSimFuelOffset] = inputs.analog[0];
    block[kSimTemperaturaOffset] = inputs.analog[1];
    return block;
}

Decoded<SimulationInputs> DecodeSimulationBlock(std::span<const std::uint8_t> payload) {
    if (payload.size() < kSimulationBlockSize) {
        return Decoded<SimulationInputs>::failure("simulation block shorter than 10 bytes");
    }
    SimulationInputs inputs;
    // This mirrors PackEight. For example, toggle 10 comes from byte 1, bit 7 - 2 = 5.
    for (std::size_t i = 0; i < kSimToggleBits; ++i) {
        const std::uint8_t byte =
            payload[i < kBitsPerByte ? kSimTogglesLowOffset : kSimTogglesHighOffset];
        const unsigned bit = 7U - static_cast<unsigned>(i % kBitsPerByte);
        inputs.toggles[i] = ((byte >> bit) & 1U) != 0;
    }
    inputs.analog = {payload[kSimFuelOffset], payload[kSimTemperaturaOffset]};
    return Decoded<SimulationInputs>::success(inputs);
}

}  // namespace talveno::protocol
