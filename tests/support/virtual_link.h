// SPDX-License-Identifier: MIT
// The link worker's exchange cycle and a simulated device on a virtual clock,
// for the console's waits and its load batch: every bound and every cycle is
// pinned to the microsecond, and nothing waits.
//
// It runs the worker's own cycle (link::LinkCycle) piece by piece over a
// virtual port: a 50 ms pause, then each complete reply handed to the
// dispatcher, then the scheduler's pass and the write of what it staged (the
// drain lasting the request's line time when the line is timed, as on a real
// UART), then the link state. `done` is looked at after each pause and
// hand-off, as the program's event loop does.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device.h"
#include "device_wait.h"
#include "exchange.h"
#include "link_cycle.h"
#include "virtual_wire.h"

namespace testing_support {

// The window as the exchange sees it, with nothing to show.
class QuietWindow final : public talveno::console::ExchangeView {
public:
    bool grandPressed() const override { return false; }
    void showRemoteActive(bool) override {}
    void RefreshStatusPage() override {}
    void SetStatusText(int, const std::string&) override {}
    void ShowStatusStale(bool) override {}
};

class VirtualLink final : public talveno::console::WaitContext {
public:
    struct Settings {
        bool lineTimed = true;  // the drain waits for the request's line time
        std::uint32_t baud = talveno::link::kDeviceBaudRate;
        // Extra time before the device answers a request of `command`; the
        // number counts the requests of that command from 1.
        std::function<Micros(std::uint8_t command, int nth)> replyDelay;
        // The device's answer to the request is lost on the line.
        std::function<bool(std::uint8_t command, int nth)> dropReply;
    };

    // A request as the device received it.
    struct Received {
        Micros at;  // when its last byte arrived
        std::uint8_t command;
        std::uint8_t argument;
    };

    VirtualLink(talveno::console::Exchange& exchange, talveno::devsim::Device& device,
                Settings settings);
    ~VirtualLink() override;

    [[nodiscard]] talveno::console::Millis now() override;
    void serveUntil(const std::function<bool()>& done, talveno::console::Millis deadline) override;

    [[nodiscard]] Micros exactNow() const { return now_; }
    [[nodiscard]] const std::vector<Received>& received() const { return received_; }
    [[nodiscard]] std::vector<Received> received(std::uint8_t command) const;
    // A frame that arrives at `at` whatever was asked (a stray reply).
    void inject(Micros at, std::vector<std::uint8_t> frame);
    // Scheduler passes so far: one per exchange cycle.
    [[nodiscard]] int cycles() const { return cycles_; }
    // The link switched off: the worker only pauses.
    bool linkUp = true;

private:
    class Line;

    // The device takes a request written at the worker's time.
    void Transmit(const std::vector<std::uint8_t>& frame);

    talveno::console::Exchange& exchange_;
    Settings settings_;
    VirtualDevice device_;
    Micros now_{0};
    // The worker's time: when its next piece of the cycle runs.
    Micros stepAt_{0};
    talveno::link::LinkCycle cycle_;
    std::unique_ptr<Line> line_;
    std::deque<Arrival> inFlight_;      // by arrival time
    std::deque<std::uint8_t> arrived_;  // on the port, not yet read
    std::vector<Received> received_;
    int cycles_ = 0;
};

}  // namespace testing_support
