// SPDX-License-Identifier: MIT
// The command line's stop-and-wait line played on a virtual clock against
// the simulated device: each request reaches the device after its line time,
// the reply comes back after the device's work, an optional delay and its own
// line time. Time passes only while the exchange waits, so every bound is
// pinned to the millisecond and nothing waits for real.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "device.h"
#include "device_exchange.h"
#include "virtual_wire.h"

namespace testing_support {

class VirtualLine final : public talveno::cli::ExchangeLine {
public:
    using Millis = std::chrono::milliseconds;

    struct Settings {
        std::uint32_t baud = talveno::link::kDeviceBaudRate;
        // Extra time before the device answers the nth request (from 1) of
        // `command`.
        std::function<Micros(std::uint8_t command, int nth)> replyDelay;
        // The device's answer to that request is lost on the line.
        std::function<bool(std::uint8_t command, int nth)> dropReply;
        // Called as each request reaches the device (a test's stop button).
        std::function<void(std::uint8_t command, int nth)> onRequest;
    };

    struct Sent {
        Micros at;  // when the request had left the line
        std::uint8_t command;
        std::uint8_t argument;
    };

    VirtualLine(talveno::devsim::Device& device, Settings settings)
        : settings_(std::move(settings)),
          device_(device, settings_.baud, settings_.replyDelay, settings_.dropReply) {}

    Millis now() override { return std::chrono::duration_cast<Millis>(now_); }
    bool send(std::span<const std::uint8_t> frame) override;
    std::optional<std::size_t> receive(std::span<std::uint8_t> out, Millis wait) override;

    // Bytes that arrive at `at` whatever was asked (a stray or cut frame).
    void inject(Micros at, std::vector<std::uint8_t> bytes);
    // From now on the line is gone.
    void hangUp() { hungUp_ = true; }

    [[nodiscard]] Micros exactNow() const { return now_; }
    [[nodiscard]] const std::vector<Sent>& sent() const { return sent_; }
    [[nodiscard]] std::vector<Sent> sent(std::uint8_t command) const;

private:
    Settings settings_;
    VirtualDevice device_;
    Micros now_{0};
    std::deque<Arrival> arriving_;  // by time
    std::vector<Sent> sent_;
    bool hungUp_ = false;
};

}  // namespace testing_support
