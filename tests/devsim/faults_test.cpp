// SPDX-License-Identifier: MIT
// Each fault setting as the console's side of the line sees it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "frames.h"
#include "raw_console.h"
#include "request_table.h"
#include "simulator.h"

namespace talveno::devsim {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;
using testing::RawConsole;
using testing::SimulationBlock;
using testing::WaitUntil;

using Clock = std::chrono::steady_clock;

// What came back for one status request.
struct Seen {
    char kind = '-';  // '+' whole reply, 'x' damaged reply, '-' none
    // Time from just before the request is written until readFrame returns or gives up, so it
    // includes any delay, noise or gaps between pieces.
    Clock::duration took{};
    // Copied from ReceivedFrame: bytes read while the assembler held nothing and that were not the
    // start byte.
    std::size_t skipped = 0;
    // How many bytes were at hand when the first byte of the reply came; less than size means the
    // reply arrived in more than one burst.
    std::size_t firstBurst = 0;
    std::size_t size = 0;
};

// One case of the parameterised suite. Its name also names the generated test, so it must be
// unique and made of letters, digits or underscores.
struct FaultRow {
    std::string name;
    Faults faults;
    std::string expected;  // one character per status request, as in Seen::kind
    // Optional extra checks, run after the reply kinds have been compared; an empty function is
    // skipped.
    std::function<void(const std::vector<Seen>&, const Simulator&)> alsoCheck;
};

// gtest calls this to show a parameter in messages, so a failure prints the row's name instead of
// a dump of its bytes.
void PrintTo(const FaultRow& row, std::ostream* out) {
    *out << row.name;
}

class FaultOnTheLine : public ::testing::TestWithParam<FaultRow> {};

TEST_P(FaultOnTheLine, DoesWhatItSays) {
    const FaultRow& row = GetParam();
    Simulator sim;
    ASSERT_TRUE(sim.ok()) << sim.error();
    RawConsole console(sim.portPath());
    ASSERT_TRUE(console.ok());
    // Faults set while serving count from then on.
    ASSERT_TRUE(console.exchange(protocol::CMD_CONFIG_READ));
    // The device logs a request after its reply has gone out: wait for that
    // entry, or the clearing below may come first and leave it at index 0.
    ASSERT_TRUE(WaitUntil([&] { return sim.requests().size() == 1; }, 3s));
    // The faults apply only from here on, after the first request is logged. Clearing the log then
    // makes sim.requests()[i] the i-th status request, so it lines up with row.expected[i].
    sim.setFaults(row.faults);
    sim.clearRequests();

    // One all-zero block is sent as the payload of every status request.
    const Bytes block = SimulationBlock(0, 0, 0, 0);
    std::vector<Seen> seen;
    for (std::size_t i = 0; i < row.expected.size(); ++i) {
        Seen s;
        // Taken before the request goes out, so the per-reply lower bounds checked below cover the
        // whole round trip.
        const auto began = Clock::now();
        ASSERT_TRUE(console.request(protocol::CMD_STATUS, 0, block));
        // A reply is read as it comes (pieces and all); for none, wait until
        // the device has recorded the request: any reply would be on the line.
        std::optional<testing::ReceivedFrame> received;
        // Expecting a reply: read it first (up to 3s), then make sure the device has logged
        // request i. Expecting none: wait for the log entry first, so a short 100ms read is enough
        // to show that nothing came.
        if (row.expected[i] != '-') {
            received = console.readFrame(3000ms);
            ASSERT_TRUE(WaitUntil([&] { return sim.requests().size() > i; }, 3s));
        } else {
            ASSERT_TRUE(WaitUntil([&] { return sim.requests().size() > i; }, 3s));
            received = console.readFrame(100ms);
        }
        if (received) {
            const auto info = link::ParseFrame(received->frame);
            // '+' only when the frame parses, its checksum holds and it echoes CMD_STATUS. Any
            // other complete frame counts as 'x'. No frame leaves the default '-'.
            s.kind = info && info->checksumOk && info->command == protocol::CMD_STATUS ? '+' : 'x';
            s.skipped = received->skipped;
            s.firstBurst = received->firstBurst;
            s.size = received->frame.size();
        }
        s.took = Clock::now() - began;
        seen.push_back(s);
    }
    // The kinds are joined into one string so a mismatch prints the whole pattern, e.g. "++-++-"
    // against "+++++-".
    std::string kinds;
    for (const Seen& s : seen) {
        kinds += s.kind;
    }
    EXPECT_EQ(kinds, row.expected);
    if (row.alsoCheck) {
        row.alsoCheck(seen, sim);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultOnTheLine,
    ::testing::Values(
        FaultRow{"NoFaults", {}, "+++", {}},
        FaultRow{"DropEveryThirdReply", testing::MakeFaults([](Faults& f) { f.dropEvery = 3; }),
                 "++-++-",
                 [](const auto&, const Simulator& sim) {
                     // With six requests and dropEvery = 3, entries 2 and 5 show '-'. Index 2 is
                     // the third status request, counted from the clearing.
                     EXPECT_EQ(sim.requests()[2].outcome, RequestOutcome::Dropped);
                 }},
        FaultRow{"DelayEachReply", testing::MakeFaults([](Faults& f) { f.delay = 150ms; }), "++",
                 [](const std::vector<Seen>& seen, const Simulator&) {
                     for (const Seen& s : seen) {
                         // Each reply is expected to take at least the configured 150ms.
                         EXPECT_GE(s.took, 150ms);
                     }
                 }},
        FaultRow{"DelayRepliesToOneCommand", testing::MakeFaults([](Faults& f) {
                     // The delays are set per command. The 2000ms on CMD_FLASH_MODE must not reach
                     // status replies, which the upper bound below catches.
                     f.commandDelay[protocol::CMD_STATUS] = 150ms;
                     f.commandDelay[protocol::CMD_FLASH_MODE] = 2000ms;
                 }),
                 "++",
                 [](const std::vector<Seen>& seen, const Simulator&) {
                     for (const Seen& s : seen) {
                         EXPECT_GE(s.took, 150ms);
                         EXPECT_LT(s.took, 2000ms);
                     }
                 }},
        FaultRow{"NoiseBeforeEachReply", testing::MakeFaults([](Faults& f) { f.noiseBytes = 25; }),
                 "++",
                 [](const std::vector<Seen>& seen, const Simulator&) {
                     for (const Seen& s : seen) {
                         // Each reply is expected to be preceded by exactly 25 skipped bytes.
                         EXPECT_EQ(s.skipped, 25U);
                     }
                 }},
        FaultRow{"SplitIntoPieces", testing::MakeFaults([](Faults& f) {
                     // 4 pieces have 3 gaps between them, so each reply takes at least 3 × 120ms =
                     // 360ms. Because firstBurst < size, the reply was not all queued when its
                     // first byte arrived.
                     f.splitPieces = 4;
                     f.splitGap = 120ms;
                 }),
                 "++",
                 [](const std::vector<Seen>& seen, const Simulator&) {
                     for (const Seen& s : seen) {
                         EXPECT_LT(s.firstBurst, s.size);
                         EXPECT_GE(s.took, 3 * 120ms);
                     }
                 }},
        FaultRow{"CorruptEverySecondReply",
                 testing::MakeFaults([](Faults& f) { f.corruptEvery = 2; }), "+x+x",
                 [](const auto&, const Simulator& sim) {
                     // Request 1 is the second one. It was answered, since bytes went out, but its
                     // outcome is Corrupted, which the console sees as 'x'.
                     EXPECT_EQ(sim.requests()[1].outcome, RequestOutcome::Corrupted);
                     EXPECT_TRUE(sim.requests()[1].answered);
                 }},
        FaultRow{"SilentAfterTwoRequests",
                 testing::MakeFaults([](Faults& f) { f.silentAfter = 2; }), "++--",
                 [](const auto&, const Simulator& sim) {
                     // Index 3 is the fourth request, unanswered after the first two. serving()
                     // still being true is what tells silence apart from a hang-up.
                     EXPECT_EQ(sim.requests()[3].outcome, RequestOutcome::Silenced);
                     EXPECT_TRUE(sim.serving());
                 }},
        FaultRow{"HangUpAfterTwoRequests",
                 testing::MakeFaults([](Faults& f) { f.hangUpAfter = 2; }), "++",
                 [](const auto&, const Simulator& sim) {
                     // Polled, because the stop may not yet have happened when the second reply
                     // has been read.
                     EXPECT_TRUE(WaitUntil([&] { return !sim.serving(); }, 3s));
                     EXPECT_TRUE(sim.hungUp());
                 }},
        FaultRow{"DropTheSecondStatusReply", DropReplies(protocol::CMD_STATUS, 2), "+-++", {}},
        FaultRow{"DropEveryStatusReply", DropReplies(protocol::CMD_STATUS, 0), "---", {}},
        FaultRow{"DropOfAnotherCommandLeavesStatus",
                 DropReplies(protocol::CMD_FLASH_MODE, 0),
                 "++",
                 {}}),
    [](const auto& info) { return info.param.name; });

// Two injectors built from the same Faults and seed must give the same delay at every step. With a
// 10ms base and up to 150ms of random delay added, every delay is expected to lie between 10ms and
// 160ms.
TEST(FaultInjector, RandomDelaysStayInRangeVaryAndRepeatWithTheSeed) {
    Faults faults;
    faults.delay = 10ms;
    faults.randomDelayMax = 150ms;
    faults.randomSeed = 7;
    FaultInjector first(faults);
    FaultInjector again(faults);
    // Starts above any expected delay so that the first sample replaces it.
    std::chrono::milliseconds least = 1000ms;
    std::chrono::milliseconds most = 0ms;
    for (int i = 0; i < 200; ++i) {
        const auto delay = first.onReply(protocol::CMD_PAGE_WRITE).delay;
        EXPECT_EQ(again.onReply(protocol::CMD_PAGE_WRITE).delay, delay);
        least = std::min(least, delay);
        most = std::max(most, delay);
    }
    EXPECT_GE(least, 10ms);
    EXPECT_LE(most, 160ms);
    EXPECT_GT(most - least, 100ms);  // spread over the range, not one value
}

// With hangUpAfter = 1, serving stops after the first exchange. A later request gets no frame
// within 300ms, and the log keeps its single entry.
TEST(FaultOnTheLine, HungUpLineAnswersNothingMore) {
    SimulatorOptions options;
    options.faults.hangUpAfter = 1;
    Simulator sim(options);
    ASSERT_TRUE(sim.ok()) << sim.error();
    RawConsole console(sim.portPath());
    ASSERT_TRUE(console.ok());
    ASSERT_TRUE(console.exchange(protocol::CMD_CONFIG_READ));
    ASSERT_TRUE(WaitUntil([&] { return !sim.serving(); }, 3s));
    (void)console.request(protocol::CMD_CONFIG_READ);
    EXPECT_FALSE(console.readFrame(300ms));
    EXPECT_EQ(sim.requests().size(), 1U);
}

}  // namespace
}  // namespace talveno::devsim
