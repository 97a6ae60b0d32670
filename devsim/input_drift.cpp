// SPDX-License-Identifier: MIT
#include "input_drift.h"

namespace talveno::devsim {

namespace {

// Units per step for each analog channel, indexed like direction_.
constexpr std::array<int, kAnalogChannelCount> kAnalogStep{3, 2};

}  // namespace

int InputDrift::nextInputToFlip() {
    // xorshift32: cheap, and the same sequence every run.
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    // The remainder picks an index below kDiscreteInputCount.
    return static_cast<int>(random_ % kDiscreteInputCount);
}

InputLevels InputDrift::advance(InputLevels levels, std::chrono::milliseconds elapsed) {
    pending_ += elapsed;
    // Consumes whole steps only: 600 ms pending runs two steps and keeps 100 ms.
    while (pending_ >= kStep) {
        pending_ -= kStep;
        for (std::size_t ch = 0; ch < kAnalogChannelCount; ++ch) {
            int next = levels.analog[ch] + direction_[ch] * kAnalogStep[ch];
            // A step past either end reverses the sweep and steps back from the same reading: 254
            // rising by 3 would give 257, so it gives 251 instead.
            if (next > 255 || next < 0) {
                direction_[ch] = -direction_[ch];
                next = levels.analog[ch] + direction_[ch] * kAnalogStep[ch];
            }
            levels.analog[ch] = static_cast<std::uint8_t>(next);
        }
        // Every kStepsPerFlip-th step flips one discrete input.
        if (--stepsToFlip_ == 0) {
            stepsToFlip_ = kStepsPerFlip;
            const auto input = static_cast<std::size_t>(nextInputToFlip());
            levels.discrete[input] = levels.discrete[input] != 0 ? 0 : 1;
        }
    }
    return levels;
}

}  // namespace talveno::devsim
