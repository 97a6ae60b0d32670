// SPDX-License-Identifier: MIT
#include "input_bank.h"

namespace talveno::devsim {

// Judges the initial all-zero levels, so the first update() counts and starts only what changes
// from that state.
InputBank::InputBank(const ConfigRecord& config) {
    last_ = judge(config);
}

std::array<std::uint8_t, kInputCount> InputBank::states(const ConfigRecord& config) const {
    std::array<std::uint8_t, kInputCount> result{};
    // A discrete input reads 1 for any nonzero level.
    for (std::size_t i = 0; i < kDiscreteInputCount; ++i) {
        result[i] = levels_.discrete[i] != 0 ? 1 : 0;
    }
    // An analog channel reads 1 only strictly above its threshold: with a threshold of 100, a
    // reading of 100 gives 0 and 101 gives 1.
    for (int ch = 0; ch < kAnalogChannelCount; ++ch) {
        const auto at = static_cast<std::size_t>(ch);
        result[kFirstAnalogInput + at] = levels_.analog[at] > AnalogThreshold(config, ch) ? 1 : 0;
    }
    return result;
}

InputBank::Judgement InputBank::judge(const ConfigRecord& config) const {
    Judgement j;
    const auto state = states(config);
    for (int i = 0; i < kInputCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // Active means enabled and at the configured active level, so an enabled input whose
        // active level is 0 is active while it reads 0.
        j.active[at] = InputEnabled(config, i) && state[at] == ActiveLevel(config, i);
    }
    for (int m = 0; m < kMessageCount; ++m) {
        const MessageSensors sensors = SensorsOfMessage(config, m);
        // A message whose sensor pair lacks either input never sounds; otherwise both of its
        // inputs must be active at once.
        j.sounding[static_cast<std::size_t>(m)] =
            sensors.first && sensors.second && j.active[static_cast<std::size_t>(*sensors.first)] &&
            j.active[static_cast<std::size_t>(*sensors.second)];
    }
    return j;
}

std::vector<int> InputBank::update(const InputLevels& levels, const ConfigRecord& config) {
    levels_ = levels;
    const Judgement now = judge(config);
    // Counts only the change from inactive to active against last_; a 16-bit counter at 65535
    // wraps to 0.
    for (std::size_t i = 0; i < kInputCount; ++i) {
        if (now.active[i] && !last_.active[i]) {
            ++counters_[i];
        }
    }
    std::vector<int> started;
    for (std::size_t m = 0; m < kMessageCount; ++m) {
        if (now.sounding[m] && !last_.sounding[m]) {
            ++plays_[m];
            started.push_back(static_cast<int>(m));
        }
    }
    // Kept as the baseline for the next call's edge tests; without it every call would count
    // again.
    last_ = now;
    return started;
}

void InputBank::reconfigure(const ConfigRecord& config) {
    // Resets the baseline only; counters_ and plays_ stay as they are.
    last_ = judge(config);
}

StatusReport InputBank::report(const ConfigRecord& config) const {
    StatusReport r;
    r.levels = levels_;
    r.states = states(config);
    r.counters = counters_;
    return r;
}

}  // namespace talveno::devsim
