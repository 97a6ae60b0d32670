// SPDX-License-Identifier: MIT
// The stale status data on the link's cycle played on a virtual clock, with
// the simulated device: a device that stops answering the status requests is
// shown as stale two seconds after the first request it left unanswered, and
// live again with its first reply.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "request_table.h"
#include "virtual_link.h"

namespace talveno::console {
namespace {

using namespace std::chrono_literals;
using testing_support::Micros;
using testing_support::VirtualLink;

struct Shown {
    Millis at;
    bool stale;
};

class Window final : public ExchangeView {
public:
    explicit Window(const std::function<Millis()>& clock) : clock_(clock) {}
    bool grandPressed() const override { return false; }
    void showRemoteActive(bool) override {}
    void RefreshStatusPage() override { ++refreshes; }
    void SetStatusText(int, const std::string&) override {}
    void ShowStatusStale(bool stale) override { shown.push_back({clock_(), stale}); }

    std::vector<Shown> shown;
    int refreshes = 0;

private:
    std::function<Millis()> clock_;
};

// The status page shown; the device's status replies lost while `silent`
// says so (the number counts the status requests from 1).
struct StatusLink {
    explicit StatusLink(std::function<bool(int nth)> silentFor) : silent(std::move(silentFor)) {
        state.flags.onStatusPage = 1;
    }

    // When the status request `nth` (from 1) was staged.
    Millis staged(std::size_t nth) const {
        const Micros lineTime(20LL * 10 * 1'000'000 / 57600);  // 20-byte request
        return std::chrono::duration_cast<Millis>(
            link.received(protocol::CMD_STATUS).at(nth - 1).at - lineTime);
    }

    std::function<bool(int)> silent;
    ExchangeState state;
    Window window{[this] { return link.now(); }};
    Exchange exchange{state, window, [this] { return link.now(); }};
    devsim::Device device;
    VirtualLink link{exchange, device, [this] {
                         VirtualLink::Settings settings;
                         settings.dropReply = [this](std::uint8_t command, int nth) {
                             return command == protocol::CMD_STATUS && silent(nth);
                         };
                         return settings;
                     }()};
};

struct SilenceCase {
    const char* name;
    int silentFrom;  // the first status request left unanswered; 0: none
};

void PrintTo(const SilenceCase& c, std::ostream* os) {
    *os << c.name;
}

class StatusSilence : public ::testing::TestWithParam<SilenceCase> {};

TEST_P(StatusSilence, StaleTwoSecondsAfterTheFirstUnansweredRequest) {
    const int from = GetParam().silentFrom;
    StatusLink s([from](int nth) { return from > 0 && nth >= from; });
    s.link.serveFor(10s);

    ASSERT_GT(s.link.received(protocol::CMD_STATUS).size(), 20U);  // requests kept going out
    if (from == 0) {
        EXPECT_TRUE(s.window.shown.empty());
        EXPECT_FALSE(s.exchange.statusStale());
        return;
    }
    ASSERT_EQ(s.window.shown.size(), 1U);
    EXPECT_TRUE(s.window.shown[0].stale);
    // At the first exchange cycle from two seconds on.
    const Millis silentSince = s.staged(static_cast<std::size_t>(from));
    EXPECT_GE(s.window.shown[0].at - silentSince, kStatusSilence);
    EXPECT_LT(s.window.shown[0].at - silentSince, kStatusSilence + 100ms);
    EXPECT_EQ(s.window.refreshes, from - 1);
}

INSTANTIATE_TEST_SUITE_P(Console, StatusSilence,
                         ::testing::Values(SilenceCase{"Answering", 0},
                                           SilenceCase{"SilentFromTheStart", 1},
                                           SilenceCase{"SilentAfterFiveReplies", 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StatusSilence, TheFirstReplyMakesItLiveAgain) {
    bool silent = true;
    StatusLink s([&](int) { return silent; });
    s.link.serveFor(3s);
    ASSERT_EQ(s.window.shown.size(), 1U);
    EXPECT_TRUE(s.exchange.statusStale());

    silent = false;
    s.link.serveUntil([&] { return s.window.refreshes > 0; }, s.link.now() + 2s);
    ASSERT_EQ(s.window.refreshes, 1);
    ASSERT_EQ(s.window.shown.size(), 2U);
    EXPECT_FALSE(s.window.shown[1].stale);
    EXPECT_EQ(s.window.shown[1].at, s.link.now());  // with the reply itself
    EXPECT_FALSE(s.exchange.statusStale());
    s.link.serveFor(5s);
    EXPECT_EQ(s.window.shown.size(), 2U);
}

// Away from the status page nothing is asked, so nothing is waited for: an
// unanswered request left behind does not count when the page comes back.
TEST(StatusSilence, OnlyTimeSpentAskingCounts) {
    StatusLink s([](int nth) { return nth == 2; });
    s.link.serveUntil([&] { return s.link.received(protocol::CMD_STATUS).size() == 2; },
                      s.link.now() + 2s);
    s.state.flags.onStatusPage = 0;
    s.link.serveFor(5s);
    s.state.flags.onStatusPage = 1;
    s.link.serveFor(5s);
    EXPECT_TRUE(s.window.shown.empty());
}

// The rule itself on its own clock, where a check can fall on any
// millisecond: stale from exactly two seconds after the oldest unanswered
// request, once per silence.
TEST(StatusWatch, StaleFromExactlyTwoSecondsOn) {
    StatusWatch watch;
    watch.requestSent(1000ms);
    watch.requestSent(1500ms);  // the oldest unanswered one counts
    EXPECT_FALSE(watch.check(2999ms));
    EXPECT_FALSE(watch.stale());
    EXPECT_TRUE(watch.check(3000ms));
    EXPECT_TRUE(watch.stale());
    EXPECT_FALSE(watch.check(3001ms));  // said once
    EXPECT_TRUE(watch.stale());

    EXPECT_TRUE(watch.replied());
    EXPECT_FALSE(watch.stale());
    EXPECT_FALSE(watch.replied());  // live already
    watch.requestSent(5000ms);
    EXPECT_FALSE(watch.check(6999ms));
    EXPECT_TRUE(watch.check(7000ms));
}

// A new port starts live, and a request left unanswered on the old one no
// longer counts.
TEST(StatusWatch, RestartForgetsTheStaleStateAndTheWait) {
    StatusWatch watch;
    watch.requestSent(0ms);
    ASSERT_TRUE(watch.check(2000ms));
    watch.restart();
    EXPECT_FALSE(watch.stale());
    EXPECT_FALSE(watch.replied());
    EXPECT_FALSE(watch.check(10000ms));  // nothing waited for since

    watch.requestSent(20000ms);
    watch.restart();
    EXPECT_FALSE(watch.check(30000ms));
    watch.requestSent(30000ms);
    EXPECT_FALSE(watch.check(31999ms));
    EXPECT_TRUE(watch.check(32000ms));
}

// Paused (another page shown), the unanswered request is forgotten; the
// data keeps its state.
TEST(StatusWatch, APauseForgetsTheWaitOnly) {
    StatusWatch watch;
    watch.requestSent(0ms);
    ASSERT_TRUE(watch.check(2500ms));
    watch.paused();
    EXPECT_TRUE(watch.stale());
    watch.requestSent(4000ms);
    EXPECT_FALSE(watch.check(9000ms));  // stale already: not said again
    EXPECT_TRUE(watch.replied());
}

}  // namespace
}  // namespace talveno::console
