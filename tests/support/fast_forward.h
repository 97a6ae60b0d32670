// SPDX-License-Identifier: MIT
// Runs a window test's wait clock ahead while what the test waits out is a
// reply limit: `step` every 10 ms of real time, from the moment `when` holds
// (say, the device has the request it will never answer). The link's cycle
// and the device stay real, so a wait of several tries still asks each try.
#pragma once

#include <QTimer>
#include <chrono>
#include <functional>
#include <utility>

#include "test_clocks.h"

namespace testing_support {

class FastForward {
public:
    explicit FastForward(SkippingClock clock,
                         std::chrono::milliseconds step = std::chrono::milliseconds(100))
        : clock_(std::move(clock)), step_(step) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (!when_ || when_()) {
                clock_.skip(step_);
            }
        });
    }

    void start(std::function<bool()> when = {}) {
        when_ = std::move(when);
        timer_.start();
    }
    void stop() { timer_.stop(); }

private:
    SkippingClock clock_;
    std::chrono::milliseconds step_;
    std::function<bool()> when_;
    QTimer timer_;
};

}  // namespace testing_support
