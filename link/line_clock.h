// SPDX-License-Identifier: MIT
// The time a UART takes to send what was written: drain() on a real port
// returns only once the bytes have left the line, but a pseudo-terminal's
// returns at once. Tests switch this on to give a pseudo-terminal a real
// port's timing.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace talveno::link {

// A byte on the line: start bit, 8 data bits, stop bit.
inline constexpr std::int64_t kBitsPerByteOnLine = 10;

// How long `bytes` take on a line of `baud`.
[[nodiscard]] constexpr std::chrono::nanoseconds ByteRunTime(std::size_t bytes,
                                                             std::uint32_t baud) {
    return std::chrono::nanoseconds(static_cast<std::int64_t>(bytes) * kBitsPerByteOnLine *
                                    1'000'000'000LL / baud);
}

class LineClock {
public:
    using Clock = std::chrono::steady_clock;

    // 0: off.
    void setBaud(std::uint32_t baud) { baud_.store(baud); }

    // The bytes join the line's queue; they are gone `LineTime` after the
    // line is free.
    void written(std::size_t bytes) {
        const std::uint32_t baud = baud_.load();
        if (baud == 0) {
            return;
        }
        std::lock_guard lock(mutex_);
        freeAt_ = std::max(freeAt_, Clock::now()) + LineTime(bytes, baud);
    }

    // When the last byte written will have left the line.
    [[nodiscard]] Clock::time_point freeAt() const {
        std::lock_guard lock(mutex_);
        return freeAt_;
    }

    [[nodiscard]] static Clock::duration LineTime(std::size_t bytes, std::uint32_t baud) {
        return std::chrono::duration_cast<Clock::duration>(ByteRunTime(bytes, baud));
    }

private:
    std::atomic<std::uint32_t> baud_{0};
    mutable std::mutex mutex_;
    Clock::time_point freeAt_{};
};

}  // namespace talveno::link
