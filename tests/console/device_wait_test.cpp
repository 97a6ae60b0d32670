// SPDX-License-Identifier: MIT
// The handlers' waits for the device, run through the real scheduler and
// dispatcher against the simulated device on a virtual clock: each bound, a
// reply in the last try, the repeat rule and the withdrawal, to the
// millisecond and without waiting.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "device_request.h"
#include "request_table.h"
#include "virtual_link.h"

namespace talveno::console {
namespace {

using namespace std::chrono_literals;
using testing_support::Micros;
using testing_support::VirtualLink;

using testing_support::QuietWindow;

// The exchange on the load page (or the configuration page) with a device
// and a link on the virtual clock.
struct Bench {
    explicit Bench(VirtualLink::Settings settings = {}) : link(exchange, device, settings) {
        state.flags.onLoadPage = 1;
    }
    void onConfigPage() {
        state.flags.onLoadPage = 0;
        state.flags.onConfigPage = 1;
    }
    bool ask(const DeviceRequest& request) {
        return RunRequest(state, request, link).result == RequestResult::Replied;
    }

    ExchangeState state;
    QuietWindow window;
    Exchange exchange{state, window};
    devsim::Device device;
    VirtualLink link;
};

struct BoundRow {
    std::string name;
    RequestKind kind;
    bool configPage;
    Millis bound;
    std::uint8_t command;
};

void PrintTo(const BoundRow& row, std::ostream* out) {
    *out << row.name;
}

class EachWait : public ::testing::TestWithParam<BoundRow> {};

// A device that never answers: the wait gives up exactly at its bound.
TEST_P(EachWait, GivesUpAtItsBound) {
    const BoundRow& row = GetParam();
    VirtualLink::Settings silent;
    silent.dropReply = [](std::uint8_t, int) { return true; };
    Bench bench(silent);
    if (row.configPage) {
        bench.onConfigPage();
    }
    const Millis start = bench.link.now();
    EXPECT_FALSE(bench.ask({row.kind, 3, {}}));
    EXPECT_EQ(bench.link.now() - start, row.bound);
    EXPECT_EQ(protocol::SpecOf(row.kind).wait.bound(), row.bound);
    ASSERT_FALSE(bench.link.received(row.command).empty());
    EXPECT_EQ(bench.link.received()[0].command, row.command);
}

INSTANTIATE_TEST_SUITE_P(Waits, EachWait,
                         ::testing::Values(BoundRow{"FlashModeIn", RequestKind::FlashModeIn, false,
                                                    4000ms, protocol::CMD_FLASH_MODE},
                                           BoundRow{"FlashModeOut", RequestKind::FlashModeOut,
                                                    false, 5000ms, protocol::CMD_FLASH_MODE},
                                           BoundRow{"SectorErase", RequestKind::SectorErase, false,
                                                    10000ms, protocol::CMD_SECTOR_ERASE},
                                           BoundRow{"PageWrite", RequestKind::PageWrite, false,
                                                    1000ms, protocol::CMD_PAGE_WRITE},
                                           BoundRow{"ConfigRead", RequestKind::ConfigRead, true,
                                                    5000ms, protocol::CMD_CONFIG_READ},
                                           BoundRow{"ConfigWrite", RequestKind::ConfigWrite, true,
                                                    5000ms, protocol::CMD_CONFIG_WRITE}),
                         [](const auto& info) { return info.param.name; });

// The configuration read's bound is 5 s: a reply that comes during the last
// try counts, one that comes after the bound does not.
TEST(Wait, AReplyInTheLastTryCounts) {
    for (const auto& [delay, answered] :
         {std::pair{4850ms, true}, std::pair{4990ms, false}, std::pair{10ms, true}}) {
        VirtualLink::Settings late;
        late.replyDelay = [delay = delay](std::uint8_t, int) { return Micros(delay); };
        Bench bench(late);
        bench.onConfigPage();
        EXPECT_EQ(bench.ask({RequestKind::ConfigRead, 0, {}}), answered) << delay.count();
        if (answered) {
            EXPECT_GT(bench.link.now(), delay);
            EXPECT_LT(bench.link.now(), 5000ms);
        } else {
            EXPECT_EQ(bench.link.now(), 5000ms);
        }
    }
}

// The wait ends in the cycle its reply is handed over, not a try later.
TEST(Wait, EndsWithTheCycleOfItsReply) {
    Bench bench;
    bench.onConfigPage();
    ASSERT_TRUE(bench.ask({RequestKind::ConfigRead, 0, {}}));
    // Taken in the first cycle's pass (50 ms) and answered within the next
    // pause: the wait ends with the reply's hand-off, before that cycle's pass.
    EXPECT_LE(bench.link.now(), 110ms);
    EXPECT_EQ(bench.link.cycles(), 1);
}

// Flash mode toggles on a device like this one: a second request while the
// first is answered would switch it back.
TEST(Wait, FlashModeGoesOutOnceWhenTheDeviceAnswers) {
    for (const Micros delay : {Micros(0), Micros(60'000), Micros(450'000)}) {
        VirtualLink::Settings slow;
        slow.replyDelay = [delay](std::uint8_t, int) { return delay; };
        Bench bench(slow);
        ASSERT_TRUE(bench.ask({RequestKind::FlashModeIn, 0, {}}));
        bench.link.serveFor(1000ms);  // anything left raised would go out now
        EXPECT_EQ(bench.link.received(protocol::CMD_FLASH_MODE).size(), 1U) << delay.count();
        EXPECT_TRUE(bench.device.flashMode());
        EXPECT_EQ(bench.state.pending.size(), 0U);
    }
}

// A lost answer: the request goes again only after a whole try in which no
// reply came, and never while the first may still be answered.
TEST(Wait, FlashModeIsAskedAgainAWholeTryAfterALostReply) {
    VirtualLink::Settings lossy;
    lossy.dropReply = [](std::uint8_t command, int nth) {
        return command == protocol::CMD_FLASH_MODE && nth == 1;
    };
    Bench bench(lossy);
    ASSERT_TRUE(bench.ask({RequestKind::FlashModeIn, 0, {}}));
    const auto sent = bench.link.received(protocol::CMD_FLASH_MODE);
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_GE(sent[1].at - sent[0].at, 500ms);
    EXPECT_LT(sent[1].at - sent[0].at, 700ms);

    // With every answer lost, the requests stay a whole try apart until the
    // bound: never two in flight.
    VirtualLink::Settings deaf;
    deaf.dropReply = [](std::uint8_t, int) { return true; };
    Bench silent(deaf);
    EXPECT_FALSE(silent.ask({RequestKind::FlashModeOut, 0, {}}));
    const auto tries = silent.link.received(protocol::CMD_FLASH_MODE);
    ASSERT_GE(tries.size(), 5U);
    for (std::size_t i = 1; i < tries.size(); ++i) {
        EXPECT_GE(tries[i].at - tries[i - 1].at, 500ms) << i;
    }
}

// Flash mode with every answer lost: as many requests as the wait has tries,
// each a whole try after the one before (taken on the next cycle after the
// try ran out). The same bound as 5 x 1000 ms would ask half as often.
struct FlashTries {
    const char* name;
    RequestKind kind;
    std::size_t tries;
    Millis tryTime;
};

void PrintTo(const FlashTries& row, std::ostream* out) {
    *out << row.name;
}

class FlashModeTries : public ::testing::TestWithParam<FlashTries> {};

TEST_P(FlashModeTries, OneRequestATryATryApart) {
    const FlashTries& row = GetParam();
    VirtualLink::Settings deaf;
    deaf.dropReply = [](std::uint8_t, int) { return true; };
    Bench bench(deaf);
    EXPECT_FALSE(bench.ask({row.kind, 0, {}}));
    const auto sent = bench.link.received(protocol::CMD_FLASH_MODE);
    EXPECT_EQ(sent.size(), row.tries);
    for (std::size_t i = 1; i < sent.size(); ++i) {
        EXPECT_GE(sent[i].at - sent[i - 1].at, row.tryTime) << i;
        EXPECT_LT(sent[i].at - sent[i - 1].at, row.tryTime + 100ms) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Waits, FlashModeTries,
    ::testing::Values(FlashTries{"FlashModeIn", RequestKind::FlashModeIn, 8, 500ms},
                      FlashTries{"FlashModeOut", RequestKind::FlashModeOut, 10, 500ms}),
    [](const auto& info) { return std::string(info.param.name); });

// The answer to the first request comes after the wait raised the request
// again but before the scheduler took it: the copy is withdrawn, so it cannot
// go out over the next request.
TEST(Wait, SuccessWithdrawsARequestStillRaised) {
    VirtualLink::Settings settings;
    settings.lineTimed = false;  // cycles on 50 ms marks: taken at 50, raised again at 550
    settings.replyDelay = [](std::uint8_t, int) { return Micros(520'000); };
    Bench bench(settings);
    ASSERT_TRUE(bench.ask({RequestKind::FlashModeIn, 0, {}}));
    EXPECT_EQ(bench.state.pending.size(), 0U);
    // The load goes on with an erase: it is what the device gets next.
    ASSERT_TRUE(bench.ask(DeviceRequest::Erase(4)));
    const auto& sent = bench.link.received();
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent[1].command, protocol::CMD_SECTOR_ERASE);
    EXPECT_EQ(sent[1].argument, 4);
    EXPECT_TRUE(bench.device.flashMode());
}

// A request the scheduler never took (the page was left) stays raised after
// its wait failed, and goes out when the page is shown again; its reply is
// then dropped, as nobody waits for it any more.
TEST(Wait, AnUntakenRequestStaysRaised) {
    Bench bench;
    bench.state.flags.onLoadPage = 0;
    bench.state.flags.onStatusPage = 1;
    bench.state.statusCountdown = 60000;  // no status poll meanwhile
    EXPECT_FALSE(bench.ask({RequestKind::ConfigRead, 0, {}}));
    EXPECT_TRUE(bench.link.received().empty());
    EXPECT_TRUE(bench.state.pending.raised(RequestKind::ConfigRead));
    bench.state.flags.onStatusPage = 0;
    bench.onConfigPage();
    bench.link.serveFor(200ms);
    ASSERT_EQ(bench.link.received().size(), 1U);
    EXPECT_EQ(bench.link.received()[0].command, protocol::CMD_CONFIG_READ);
    EXPECT_EQ(bench.state.pending.size(), 0U);
    EXPECT_EQ(bench.state.droppedReplies, 0U);
}

}  // namespace
}  // namespace talveno::console
