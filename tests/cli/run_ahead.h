// SPDX-License-Identifier: MIT
// A port's reply waits run ahead of real time while the test waits out a
// limit it is not about: the clock jumps `step` every 10 ms of real time, from
// the moment `when` holds (say, the device has a request it will never
// answer), and by `atMost` in all: given the unanswered request's wait, what
// the port asks next is waited for in real time again. Other ports, and the
// device, stay on real time.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "cli_app.h"

namespace talveno::cli::testing {

class RunAhead {
public:
    RunAhead(std::string port, std::function<bool()> when,
             std::chrono::milliseconds atMost = std::chrono::milliseconds::max(),
             std::chrono::milliseconds step = std::chrono::milliseconds(100))
        : port_(std::move(port)), when_(std::move(when)), atMost_(atMost), step_(step) {
        thread_ = std::thread([this] {
            while (!done_.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                const auto skipped = skipped_->load();
                if (skipped < atMost_.count() && when_()) {
                    skipped_->store(std::min(skipped + step_.count(), atMost_.count()));
                }
            }
        });
    }
    ~RunAhead() {
        done_.store(true);
        thread_.join();
    }
    RunAhead(const RunAhead&) = delete;
    RunAhead& operator=(const RunAhead&) = delete;

    // The settings that put `port` on this clock and every other port on the
    // steady clock.
    [[nodiscard]] RunSettings settings() const {
        RunSettings settings;
        settings.clock = [port = port_, skipped = skipped_](const std::string& name) {
            const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
            return name == port ? now + std::chrono::milliseconds(skipped->load()) : now;
        };
        return settings;
    }

private:
    std::string port_;
    std::function<bool()> when_;
    std::chrono::milliseconds atMost_;
    std::chrono::milliseconds step_;
    // Shared with the settings' clock, which may outlive this.
    std::shared_ptr<std::atomic<std::chrono::milliseconds::rep>> skipped_ =
        std::make_shared<std::atomic<std::chrono::milliseconds::rep>>(0);
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace talveno::cli::testing
