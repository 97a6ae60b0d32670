// SPDX-License-Identifier: MIT
// The trend window's data without a window: the samples' span and bound, the
// change rows, the threshold crossings and the CSV lines, on times given by
// the test.
#include <gtest/gtest.h>

#include "trend_record.h"

namespace talveno::console {
namespace {

using namespace std::chrono_literals;

StatusBlock Block(std::uint8_t ad1, std::uint8_t ad2) {
    StatusBlock block{};
    block[kAnalog1Offset] = ad1;
    block[kAnalog2Offset] = ad2;
    return block;
}

TEST(Ring, KeepsTheNewestUpToItsCapacity) {
    Ring<int> ring(3);
    for (int i = 1; i <= 5; ++i) {
        ring.push(i);
    }
    ASSERT_EQ(ring.size(), 3U);
    EXPECT_EQ(ring.oldest(), 3);
    EXPECT_EQ(ring[1], 4);
    EXPECT_EQ(ring.newest(), 5);
    ring.popOldest();
    ring.popOldest();
    ring.popOldest();
    ring.popOldest();  // empty: nothing happens
    EXPECT_TRUE(ring.empty());
    ring.push(9);
    EXPECT_EQ(ring.oldest(), 9);
    EXPECT_EQ(ring.newest(), 9);
}

TEST(TrendRecord, KeepsTheLastTwoMinutes) {
    TrendRecord record;
    for (int i = 0; i <= 130; ++i) {
        record.add(TrendMillis(i * 1000), Block(static_cast<std::uint8_t>(i), 0));
    }
    // Samples at 10 s .. 130 s: the span before the newest, both ends kept.
    ASSERT_EQ(record.samples().size(), 121U);
    EXPECT_EQ(record.samples().oldest().at, 10s);
    EXPECT_EQ(record.samples().oldest().analog[0], 10);
    EXPECT_EQ(record.window(130s).size(), 121U);
    // Later, with no new samples, the window shows what is left of the span.
    EXPECT_EQ(record.window(180s).size(), 71U);  // 60 s .. 130 s
    EXPECT_EQ(record.window(300s).size(), 0U);
}

TEST(TrendRecord, BoundedAtAnyRate) {
    TrendRecord record;
    for (std::size_t i = 0; i < kTrendSampleCap + 50; ++i) {
        record.add(TrendMillis(i), Block(1, 2));
    }
    EXPECT_EQ(record.samples().size(), kTrendSampleCap);
    EXPECT_EQ(record.samples().oldest().at, TrendMillis(50));
}

TEST(TrendRecord, OneRowPerChangeOfAStateOrACounter) {
    TrendRecord record;
    StatusBlock block{};
    block[kStateOffset + 4] = 1;
    block[kCounterOffset + 2 * 6] = 7;
    record.add(100ms, block);
    EXPECT_TRUE(record.changes().empty());  // nothing to compare with

    block[kStateOffset + 4] = 0;
    block[kStateOffset + 13] = 1;
    block[kCounterOffset + 2 * 6] = 8;
    block[kAnalog1Offset] = 99;  // a reading is not a change row
    record.add(400ms, block);
    record.add(700ms, block);  // nothing changed

    ASSERT_EQ(record.changes().size(), 3U);
    const ChangeRow& first = record.changes()[0];
    EXPECT_EQ(first.at, 400ms);
    EXPECT_EQ(first.input, 4U);
    EXPECT_EQ(first.kind, ChangeKind::State);
    EXPECT_EQ(first.from, 1);
    EXPECT_EQ(first.to, 0);
    EXPECT_EQ(record.changes()[1].input, 13U);
    const ChangeRow& counter = record.changes()[2];
    EXPECT_EQ(counter.kind, ChangeKind::Counter);
    EXPECT_EQ(counter.input, 6U);
    EXPECT_EQ(counter.from, 7);
    EXPECT_EQ(counter.to, 8);
}

TEST(TrendRecord, AtMostAThousandChangeRows) {
    TrendRecord record;
    StatusBlock block{};
    for (std::size_t i = 0; i < kChangeRowCap + 10; ++i) {
        block[kStateOffset] = static_cast<std::uint8_t>(i % 2);
        record.add(TrendMillis(i), block);
    }
    EXPECT_EQ(record.changes().size(), kChangeRowCap);
    EXPECT_EQ(record.changeCount(), kChangeRowCap + 9);
    EXPECT_EQ(record.changes().newest().at, TrendMillis(kChangeRowCap + 9));
}

// Interrupted (the window closed), the record does not compare the next
// reply with the last one before: a change in between was not seen when it
// happened. The reply after that is compared again.
TEST(TrendRecord, AnInterruptionListsNoChangeUnseen) {
    TrendRecord record;
    StatusBlock block{};
    record.add(TrendMillis(0), block);
    record.interrupt();
    block[kStateOffset] = 1;
    record.add(TrendMillis(5000), block);
    EXPECT_EQ(record.changeCount(), 0U);
    EXPECT_EQ(record.samples().size(), 2U);
    block[kStateOffset] = 0;
    record.add(TrendMillis(5300), block);
    ASSERT_EQ(record.changeCount(), 1U);
    EXPECT_EQ(record.changes().newest().at, TrendMillis(5300));
}

struct CrossingCase {
    const char* name;
    std::vector<std::uint8_t> readings;
    std::uint8_t threshold;
    std::vector<std::size_t> expected;
};

class ThresholdCrossings : public testing::TestWithParam<CrossingCase> {};

TEST_P(ThresholdCrossings, MarkTheSampleOnTheOtherSide) {
    const CrossingCase& c = GetParam();
    std::vector<TrendSample> samples;
    for (std::size_t i = 0; i < c.readings.size(); ++i) {
        TrendSample s;
        s.at = TrendMillis(i * 300);
        s.analog = {0, c.readings[i]};
        samples.push_back(s);
    }
    EXPECT_EQ(Crossings(samples, 1, c.threshold), c.expected);
    EXPECT_TRUE(Crossings(samples, 0, 0).empty());  // АД1 stays at 0
}

INSTANTIATE_TEST_SUITE_P(
    Trend, ThresholdCrossings,
    testing::Values(CrossingCase{"up_and_down", {10, 60, 90, 40}, 50, {1, 3}},
                    CrossingCase{"reaching_it_is_not_above", {50, 51, 50, 49}, 50, {1, 2}},
                    CrossingCase{"staying_above", {200, 150, 101}, 100, {}},
                    CrossingCase{"flicker", {99, 101, 99, 101}, 100, {1, 2, 3}},
                    CrossingCase{"one_sample", {120}, 100, {}},
                    CrossingCase{"nothing_above_255", {255, 0, 255}, 255, {}},
                    CrossingCase{"anything_above_0", {0, 1, 0}, 0, {1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrendCsv, TimeReadingsAndTheFifteenStates) {
    TrendSample s;
    s.analog = {17, 230};
    s.states[0] = 1;
    s.states[14] = 1;
    EXPECT_EQ(TrendCsvHeader(),
              "time,AD1,AD2,in1,in2,in3,in4,in5,in6,in7,in8,in9,in10,in11,in12,in13,in14,in15\r\n");
    EXPECT_EQ(TrendCsvLine("23:10:01.250", s),
              "23:10:01.250,17,230,1,0,0,0,0,0,0,0,0,0,0,0,0,0,1\r\n");
}

}  // namespace
}  // namespace talveno::console
