// SPDX-License-Identifier: MIT
// Time as the tests hand it to the console: the link's fixed pauses passed at
// once (or noted), a shorter cycle for the link's worker, and a clock for the
// waits that the test runs ahead instead of waiting a reply limit out.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "link_pause.h"

namespace testing_support {

// For tests that are not about the link's pauses.
inline void InstantPause(std::chrono::milliseconds /*duration*/) {}

// The worker's cycle for tests that are not about its length: 2 ms instead
// of the program's 50. It still sleeps every cycle (the worker never spins,
// and at this length a whole 256-page load takes about a second), and every
// rule counted in cycles (the status poll every sixth, the partial frame
// dropped after a silence) holds as it does at the program's pace.
inline constexpr int kQuickCycleMs = 2;

// Notes every pause the link asks for and passes it at once.
class PauseLog {
public:
    [[nodiscard]] talveno::link::LinkPause pause() {
        return [asked = asked_](std::chrono::milliseconds d) { asked->push_back(d); };
    }
    [[nodiscard]] const std::vector<std::chrono::milliseconds>& asked() const { return *asked_; }
    [[nodiscard]] std::chrono::milliseconds total() const {
        std::chrono::milliseconds sum{0};
        for (const auto d : *asked_) {
            sum += d;
        }
        return sum;
    }
    void clear() { asked_->clear(); }

private:
    std::shared_ptr<std::vector<std::chrono::milliseconds>> asked_ =
        std::make_shared<std::vector<std::chrono::milliseconds>>();
};

// The steady clock plus whatever the test skipped. Copies share the skip.
class SkippingClock {
public:
    using Millis = std::chrono::milliseconds;

    [[nodiscard]] Millis now() const { return clock()(); }
    void skip(Millis ahead) { *skipped_ += ahead; }
    [[nodiscard]] std::function<Millis()> clock() const {
        return [start = start_, skipped = skipped_] {
            return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - start) +
                   *skipped;
        };
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::shared_ptr<Millis> skipped_ = std::make_shared<Millis>(0);
};

}  // namespace testing_support
