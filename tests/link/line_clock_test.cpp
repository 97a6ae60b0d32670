// SPDX-License-Identifier: MIT
// The line time a pseudo-terminal is given in tests, so that its drain waits
// as a real UART's does.
#include <gtest/gtest.h>

#include <chrono>

#include "line_clock.h"

namespace talveno::link {
namespace {

using namespace std::chrono_literals;

TEST(LineClock, TenBitsAByteAtTheSetRate) {
    // A 268-byte page request at 57600 baud: 46.5 ms; an 8-byte reply 1.4 ms.
    using Ms = std::chrono::duration<double, std::milli>;
    EXPECT_NEAR(Ms(LineClock::LineTime(268, 57600)).count(), 46.53, 0.01);
    EXPECT_NEAR(Ms(LineClock::LineTime(8, 57600)).count(), 1.389, 0.001);
}

TEST(LineClock, OffUntilARateIsSetAndQueuesWritesBehindEachOther) {
    LineClock clock;
    clock.written(1000);
    EXPECT_EQ(clock.freeAt(), LineClock::Clock::time_point{});  // off: drain waits for nothing

    clock.setBaud(57600);
    const auto before = LineClock::Clock::now();
    clock.written(576);  // 100 ms of line
    const auto first = clock.freeAt();
    EXPECT_GE(first - before, 100ms);
    clock.written(576);  // still sending the first: the second goes after it
    EXPECT_EQ(clock.freeAt() - first, LineClock::LineTime(576, 57600));

    clock.setBaud(0);
    clock.written(576);
    EXPECT_EQ(clock.freeAt() - first, LineClock::LineTime(576, 57600));
}

}  // namespace
}  // namespace talveno::link
