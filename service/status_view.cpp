// SPDX-License-Identifier: MIT
#include "status_view.h"

namespace talveno::console {

// Moves data between the operator's simulated inputs and the two status payloads. The state is
// packed through protocol's encoder. A status block is decoded and one input's fields are copied
// out, and the toggles are seeded from a block's active-level bytes.
SimulationBlock BuildSimulationBlock(const SimulationState& sim) {
    protocol::SimulationInputs inputs;
    for (std::size_t i = 0; i < inputs.toggles.size(); ++i) {
        inputs.toggles[i] = sim.simToggles[i] != 0;
    }
    // Masking keeps the low byte: a slider at 200 sends 200, and a value of 300 would send 44.
    inputs.analog = {static_cast<std::uint8_t>(sim.simFuel & 0xFF),
                     static_cast<std::uint8_t>(sim.simTemperatura & 0xFF)};
    return protocol::EncodeSimulationBlock(inputs);
}

protocol::DeviceStatus StatusOf(const StatusBlock& block) {
    // value() relies on the decoder accepting any whole block; an empty result would throw
    // std::bad_optional_access.
    return protocol::DecodeStatusBlock(block).value();
}

InputReading ReadInput(const protocol::DeviceStatus& status, std::size_t i) {
    InputReading r;
    if (i >= kInputCount) {
        return r;
    }
    const protocol::InputStatus& in = status.inputs[i];
    r.state = in.state;
    r.activeLevel = in.activeLevel;
    r.enabled = in.enable != 0;
    r.counter = static_cast<std::int16_t>(in.counter);
    return r;
}

InputReading ReadInput(const StatusBlock& block, std::size_t i) {
    return ReadInput(StatusOf(block), i);
}

void PrimeToggles(const StatusBlock& block, SimulationState& sim) {
    // Entries 0..31 read bytes 32..63: the active levels and the unused bytes
    // behind them, so the toggles past input 14 start at 1.
    for (std::size_t i = 0; i < sim.simToggles.size(); ++i) {
        sim.simToggles[i] = block[kActiveLevelOffset + i] == 0 ? 1 : 0;
    }
}

}  // namespace talveno::console
