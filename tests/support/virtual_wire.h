// SPDX-License-Identifier: MIT
// What the virtual link and the virtual line share: the line time of a run of
// bytes, and the frames on their way, kept in the order they arrive.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <iterator>
#include <vector>

namespace testing_support {

using Micros = std::chrono::microseconds;

// 10 bits a byte: start bit, 8 data bits, stop bit.
[[nodiscard]] inline Micros LineTime(std::size_t bytes, std::uint32_t baud) {
    return Micros(static_cast<std::int64_t>(bytes) * 10 * 1'000'000 / baud);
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

// The entries (requests as the device or the line saw them) of one command.
template <class Entry>
[[nodiscard]] std::vector<Entry> OfCommand(const std::vector<Entry>& all, std::uint8_t command) {
    std::vector<Entry> of;
    std::copy_if(all.begin(), all.end(), std::back_inserter(of),
                 [&](const Entry& e) { return e.command == command; });
    return of;
}

}  // namespace testing_support
