// SPDX-License-Identifier: MIT
// What the virtual link and the virtual line share: the line time of a run of
// bytes, and the frames on their way, kept in the order they arrive.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <span>
#include <vector>

#include "device.h"
#include "device_port.h"
#include "line_clock.h"
#include "link_frame.h"

namespace testing_support {

using Micros = std::chrono::microseconds;

[[nodiscard]] inline Micros LineTime(std::size_t bytes, std::uint32_t baud) {
    return std::chrono::duration_cast<Micros>(talveno::link::ByteRunTime(bytes, baud));
}

struct Arrival {
    Micros at;
    std::vector<std::uint8_t> bytes;
};

// Keeps `arrival` behind every one that comes at the same time or earlier.
inline void Schedule(std::deque<Arrival>& arrivals, Arrival arrival) {
    const auto place = std::upper_bound(arrivals.begin(), arrivals.end(), arrival.at,
                                        [](Micros t, const Arrival& a) { return t < a.at; });
    arrivals.insert(place, std::move(arrival));
}

// The simulated device on a virtual clock: it takes one request at a time,
// in the order they came, answers after its own work and any extra delay,
// and its answer travels back for its line time unless it is lost.
class VirtualDevice {
public:
    // Extra time before the device answers the nth request (from 1) of
    // `command`; whether that answer is lost on the line.
    using Delay = std::function<Micros(std::uint8_t command, int nth)>;
    using Drop = std::function<bool(std::uint8_t command, int nth)>;

    VirtualDevice(talveno::devsim::Device& device, std::uint32_t baud, Delay delay, Drop drop)
        : device_(device), baud_(baud), delay_(std::move(delay)), drop_(std::move(drop)) {}

    struct Taken {
        Micros at;  // when the device began on it
        int nth;    // of its command, from 1
    };
    // A request that reached the device at `arrived`; its answer, if any, is
    // put among `replies`.
    Taken take(Micros arrived, std::span<const std::uint8_t> frame, std::deque<Arrival>& replies) {
        const std::uint8_t command = frame[talveno::link::kCommandOffset];
        const int nth = ++counts_[command];
        const Micros start = std::max(arrived, freeAt_);
        const auto handled = device_.handle(frame);
        Micros answered = start + std::chrono::duration_cast<Micros>(handled.workTime);
        if (delay_) {
            answered += delay_(command, nth);
        }
        freeAt_ = answered;
        const bool dropped = drop_ && drop_(command, nth);
        if (!handled.reply.empty() && !dropped) {
            Schedule(replies, {answered + LineTime(handled.reply.size(), baud_), handled.reply});
        }
        return {start, nth};
    }

private:
    talveno::devsim::Device& device_;
    std::uint32_t baud_;
    Delay delay_;
    Drop drop_;
    Micros freeAt_{0};
    int counts_[256] = {};
};

// The entries (requests as the device or the line saw them) of one command.
template <class Entry>
[[nodiscard]] std::vector<Entry> OfCommand(const std::vector<Entry>& all, std::uint8_t command) {
    std::vector<Entry> of;
    std::copy_if(all.begin(), all.end(), std::back_inserter(of),
                 [&](const Entry& e) { return e.command == command; });
    return of;
}

}  // namespace testing_support
