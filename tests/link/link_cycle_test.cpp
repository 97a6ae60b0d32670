// SPDX-License-Identifier: MIT
// The worker's cycle, one step at a time, over a scripted line: every rule of
// the cycle (the idle drop, the read count, the order of the hand-offs, the
// write in the same cycle) is seen without waiting for a real 50 ms.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "link_cycle.h"
#include "request_table.h"

namespace talveno {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The line and the thread as the cycle sees them. Bytes "arrive" in the
// driver queue before a given cycle's query; the log shows, per cycle, the
// port status query (Q), each delivery (D), the scheduler pass (C), the write
// (W), its drain (F) and the closing PublishLinkState (L).
class ScriptedLine final : public link::CyclePort, public link::CycleHost {
public:
    explicit ScriptedLine(link::LinkCycle& cycle) : cycle_(cycle) {}

    // Runs one cycle; bytes arriving at it are queued first.
    void step(bool active) {
        const auto it = arrivals.find(cycleNo);
        if (it != arrivals.end()) {
            queue.insert(queue.end(), it->second.begin(), it->second.end());
        }
        if (!log.empty()) {
            log += '|';
        }
        cycle_.step(active, *this, *this);
        ++cycleNo;
    }

    std::optional<std::size_t> queuedBytes() override {
        log += 'Q';
        if (queryFails) {
            return std::nullopt;
        }
        // A driver may report fewer bytes than it holds (more came since the
        // count) or, on a broken port, more.
        return reportExactly ? *reportExactly : queue.size();
    }
    std::optional<std::uint8_t> readByte() override {
        ++reads;
        if (queue.empty()) {
            return std::nullopt;
        }
        const std::uint8_t b = queue.front();
        queue.pop_front();
        return b;
    }
    bool write(std::span<const std::uint8_t> bytes) override {
        log += 'W';
        written.emplace_back(bytes.begin(), bytes.end());
        return !writeFails;
    }
    bool drain() override {
        log += 'F';
        return true;
    }

    void setUrgent(bool urgent) override { urgency.push_back(urgent); }
    void pause(int milliseconds) override { pausedMs += milliseconds; }
    void DeliverFrame() override {
        log += 'D';
        const auto f = cycle_.assembledFrame();
        delivered.emplace_back(f.begin(), f.end());
    }
    void CollectRequest() override {
        log += 'C';
        const auto it = requests.find(cycleNo);
        if (it != requests.end()) {
            cycle_.takeRequest(it->second);
        }
    }
    void PublishLinkState() override { log += 'L'; }

    std::map<int, Bytes> arrivals;  // cycle number -> bytes queued before it
    std::map<int, Bytes> requests;  // cycle number -> frame staged in its pass
    std::optional<std::size_t> reportExactly;
    bool queryFails = false;
    bool writeFails = false;

    int cycleNo = 0;
    std::deque<std::uint8_t> queue;
    std::string log;
    int reads = 0;
    int pausedMs = 0;
    std::vector<bool> urgency;
    std::vector<Bytes> delivered;
    std::vector<Bytes> written;

private:
    link::LinkCycle& cycle_;
};

Bytes Frame(std::uint8_t command, std::uint16_t length, std::uint8_t fill = 0xEE) {
    Bytes f = {0x77,
               0x75,
               0x69,
               command,
               static_cast<std::uint8_t>(length & 0xFF),
               static_cast<std::uint8_t>(length >> 8),
               0x00,
               0x0A};
    f.resize(f.size() + length, fill);
    return f;
}

Bytes Part(const Bytes& b, std::size_t from, std::size_t to) {
    return {b.begin() + static_cast<std::ptrdiff_t>(from),
            b.begin() + static_cast<std::ptrdiff_t>(to)};
}

// --- The order of a cycle's steps, and what is written when ------------------

struct OrderRow {
    const char* name;
    std::vector<bool> active;       // per cycle
    std::map<int, Bytes> arrivals;  // per cycle
    std::map<int, Bytes> requests;  // staged in that cycle's pass
    std::string log;                // expected, cycles separated by '|'
    std::size_t deliveries;
};

void PrintTo(const OrderRow& row, std::ostream* os) {
    *os << row.name;
}

class CycleOrder : public testing::TestWithParam<OrderRow> {};

TEST_P(CycleOrder, StepsHappenInTheirOrder) {
    const OrderRow& row = GetParam();
    link::LinkCycle cycle;
    ScriptedLine line(cycle);
    line.arrivals = row.arrivals;
    line.requests = row.requests;
    for (const bool active : row.active) {
        line.step(active);
    }
    EXPECT_EQ(line.log, row.log);
    EXPECT_EQ(line.delivered.size(), row.deliveries);
    // What went out is exactly what was staged in the cycle that wrote it.
    std::vector<Bytes> staged;
    for (const auto& [no, frame] : row.requests) {
        if (no < static_cast<int>(row.active.size()) && row.active[static_cast<std::size_t>(no)]) {
            staged.push_back(frame);
        }
    }
    EXPECT_EQ(line.written, staged);
    EXPECT_EQ(line.pausedMs, link::LinkCycle::kCycleMs * static_cast<int>(row.active.size()));
    EXPECT_EQ(line.urgency, row.active);
}

const Bytes kStatus = Frame(protocol::CMD_STATUS, 188, 0x5A);  // 196 bytes
const Bytes kAck = Frame(protocol::CMD_PAGE_WRITE, 0);
const Bytes kRequest = Frame(protocol::CMD_CONFIG_READ, 0);

INSTANTIATE_TEST_SUITE_P(
    Cycle, CycleOrder,
    testing::Values(OrderRow{"IdleCycleTouchesNothingButPublishes",
                             {false, false},
                             {{0, kAck}},
                             {{0, kRequest}},
                             "L|L",
                             0},
                    OrderRow{"NothingStagedNothingWritten", {true, true}, {}, {}, "QCL|QCL", 0},
                    OrderRow{"RequestWrittenAndDrainedInItsOwnCycle",
                             {true, true, true},
                             {},
                             {{1, kRequest}},
                             "QCL|QCWFL|QCL",
                             0},
                    OrderRow{"TwoFramesOfACycleComeBeforeItsCollectRequest",
                             {true},
                             {{0,
                               [] {
                                   Bytes b = kAck;
                                   b.insert(b.end(), kStatus.begin(), kStatus.end());
                                   return b;
                               }()}},
                             {{0, kRequest}},
                             "QDDCWFL",
                             2},
                    OrderRow{"AFrameOverThreeCyclesIsDeliveredInTheLast",
                             {true, true, true, true},
                             {{0, Part(kStatus, 0, 65)},
                              {1, Part(kStatus, 65, 130)},
                              {2, Part(kStatus, 130, 196)}},
                             {},
                             "QCL|QCL|QDCL|QCL",
                             1},
                    OrderRow{"BytesQueuedWhileIdleWaitForTheFirstActiveCycle",
                             {false, true},
                             {{0, kAck}},
                             {},
                             "L|QDCL",
                             1}),
    [](const testing::TestParamInfo<OrderRow>& info) { return info.param.name; });

TEST(LinkCycle, TheFrameDeliveredIsTheOneAssembled) {
    link::LinkCycle cycle;
    ScriptedLine line(cycle);
    Bytes both = kStatus;
    both.insert(both.end(), kAck.begin(), kAck.end());
    line.arrivals = {{0, both}};
    line.step(true);
    ASSERT_EQ(line.delivered.size(), 2U);
    EXPECT_EQ(line.delivered[0], kStatus);
    EXPECT_EQ(line.delivered[1], kAck);
}

TEST(LinkCycle, TheLastStagingOfAPassIsTheOneWritten) {
    link::LinkCycle cycle;
    ScriptedLine line(cycle);
    // Staged twice in one pass through the host: the second replaces the first.
    line.requests = {{0, kStatus}};
    line.step(true);
    line.requests = {{1, kAck}};
    line.step(true);
    ASSERT_EQ(line.written.size(), 2U);
    EXPECT_EQ(line.written[0], kStatus);
    EXPECT_EQ(line.written[1], kAck);
}

TEST(LinkCycle, AFailedWriteIsNotDrainedNorRepeated) {
    link::LinkCycle cycle;
    ScriptedLine line(cycle);
    line.writeFails = true;
    line.requests = {{0, kRequest}};
    line.step(true);
    line.step(true);
    EXPECT_EQ(line.log, "QCWL|QCL");
}

// --- Only what the status query counted is read --------------------------------

TEST(LinkCycle, ReadsOnlyWhatTheQueryCounted) {
    link::LinkCycle cycle;
    ScriptedLine line(cycle);
    line.arrivals = {{0, kAck}};
    line.reportExactly = 5;
    line.step(true);
    EXPECT_EQ(line.reads, 5);
    EXPECT_EQ(line.queue.size(), 3U);
    EXPECT_TRUE(line.delivered.empty());
    EXPECT_EQ(cycle.held(), 5U);
    line.reportExactly.reset();
    line.step(true);
    EXPECT_EQ(line.reads, 8);
    ASSERT_EQ(line.delivered.size(), 1U);
    EXPECT_EQ(line.delivered[0], kAck);
}

TEST(LinkCycle, AFailedQueryReadsNothing) {
    link::LinkCycle cycle;
    ScriptedLine line(cycle);
    line.arrivals = {{0, kAck}};
    line.queryFails = true;
    line.step(true);
    EXPECT_EQ(line.reads, 0);
    EXPECT_EQ(line.log, "QCL");
    line.queryFails = false;
    line.step(true);
    EXPECT_EQ(line.delivered.size(), 1U);
}

TEST(LinkCycle, AReadThatFindsNothingEndsTheCyclesReading) {
    link::LinkCycle cycle;
    ScriptedLine line(cycle);
    line.arrivals = {{0, Part(kAck, 0, 3)}};
    // Claims more than it holds: the fourth read fails and no byte is fed twice.
    line.reportExactly = 100;
    line.step(true);
    EXPECT_EQ(line.reads, 4);
    EXPECT_EQ(cycle.held(), 3U);
    EXPECT_EQ(cycle.idleCycles(), 0U);
}

// --- The silent-line rule ------------------------------------------------------

struct SilenceRow {
    const char* name;
    int silentActive;  // active cycles with nothing queued after the partial frame
    int idleBetween;   // idle cycles in the middle of that silence
    bool keptWhenInputComes;
};

void PrintTo(const SilenceRow& row, std::ostream* os) {
    *os << row.name;
}

class SilentLine : public testing::TestWithParam<SilenceRow> {};

TEST_P(SilentLine, APartialFrameIsDroppedOnlyInThe101stSilentCycle) {
    const SilenceRow& row = GetParam();
    link::LinkCycle cycle;
    ScriptedLine line(cycle);
    line.arrivals = {{0, Part(kAck, 0, 4)}};
    line.step(true);
    ASSERT_EQ(cycle.held(), 4U);
    const int half = row.silentActive / 2;
    for (int i = 0; i < half; ++i) {
        line.step(true);
    }
    for (int i = 0; i < row.idleBetween; ++i) {
        line.step(false);
    }
    for (int i = half; i < row.silentActive; ++i) {
        line.step(true);
    }
    EXPECT_EQ(cycle.held(), row.keptWhenInputComes ? 4U : 0U);
    // The rest of the frame comes in the next cycle.
    line.arrivals[line.cycleNo] = Part(kAck, 4, kAck.size());
    line.step(true);
    EXPECT_EQ(line.delivered.size(), row.keptWhenInputComes ? 1U : 0U);
    // Dropped or delivered, the next 'w' starts a frame of its own.
    line.arrivals[line.cycleNo] = kRequest;
    line.step(true);
    ASSERT_FALSE(line.delivered.empty());
    EXPECT_EQ(line.delivered.back(), kRequest);
}

INSTANTIATE_TEST_SUITE_P(
    Cycle, SilentLine,
    testing::Values(SilenceRow{"KeptThrough10", 10, 0, true},
                    SilenceRow{"KeptThrough99", 99, 0, true},
                    // Input in the 101st cycle keeps the frame: the rule drops
                    // only in a cycle that has nothing queued.
                    SilenceRow{"KeptThrough100AndInputInThe101st", 100, 0, true},
                    SilenceRow{"DroppedInThe101st", 101, 0, false},
                    SilenceRow{"DroppedLongAfter", 150, 0, false},
                    // Idle cycles neither count nor reset the count.
                    SilenceRow{"IdleCyclesDoNotCount", 100, 300, true},
                    SilenceRow{"IdleCyclesDoNotSaveIt", 101, 300, false}),
    [](const testing::TestParamInfo<SilenceRow>& info) { return info.param.name; });

TEST(LinkCycle, ASilentCountNeverPassesOneAboveTheLimit) {
    link::LinkCycle cycle;
    ScriptedLine line(cycle);
    for (int i = 0; i < 350; ++i) {
        line.step(true);
        EXPECT_LE(cycle.idleCycles(), link::LinkCycle::kSilentCyclesBeforeDrop + 1);
    }
    line.arrivals[line.cycleNo] = {0x01};
    line.step(true);
    EXPECT_EQ(cycle.idleCycles(), 0U);
}

}  // namespace
}  // namespace talveno
