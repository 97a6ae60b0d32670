// SPDX-License-Identifier: MIT
#include "status_report.h"

namespace talveno::devsim {

// Input states come from the report, but active levels and enables come from `config`, so a status
// reply always shows the configuration the device holds now.
StatusBlock EncodeStatusReport(const StatusReport& report, const ConfigRecord& config) {
    protocol::DeviceStatus status;
    for (int i = 0; i < kInputCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        protocol::InputStatus& in = status.inputs[at];
        // Any nonzero state reports as 1; a stored 2, for example, goes out as 1.
        in.state = report.states[at] != 0 ? 1 : 0;
        in.activeLevel = ActiveLevel(config, i);
        in.enable = InputEnabled(config, i) ? 1 : 0;
        in.counter = report.counters[at];
    }
    status.analog = report.levels.analog;
    return protocol::EncodeStatusBlock(status);
}

// A decode failure passes its reason through unchanged; on success only the first
// kDiscreteInputCount toggles are copied, so the analog inputs' bits never reach the levels.
Decoded<InputLevels> RemoteLevels(std::span<const std::uint8_t> payload) {
    const auto inputs = protocol::DecodeSimulationBlock(payload);
    if (!inputs) {
        return Decoded<InputLevels>::failure(inputs.reason());
    }
    InputLevels levels;
    for (std::size_t i = 0; i < kDiscreteInputCount; ++i) {
        levels.discrete[i] = inputs->toggles[i] ? 1 : 0;
    }
    levels.analog = inputs->analog;
    return Decoded<InputLevels>::success(levels);
}

}  // namespace talveno::devsim
