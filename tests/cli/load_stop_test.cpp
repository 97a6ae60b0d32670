// SPDX-License-Identifier: MIT
// The load's stop rules, as the console has them, over the command line's
// exchange on a virtual line: a stop during flash mode in, during the last
// page, and a flash mode out that is never answered.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>

#include "exit_codes.h"
#include "flash_layout.h"
#include "link_frame.h"
#include "message_load.h"
#include "request_table.h"
#include "virtual_line.h"

namespace talveno::cli {
namespace {

using testing_support::Micros;
using testing_support::VirtualLine;

struct StopRun {
    explicit StopRun(VirtualLine::Settings settings) : line(device, std::move(settings)) {}
    // "Стоп" as the device receives the nth request (from 1) of `command`.
    StopRun(std::uint8_t command, int nth) : line(device, StopAt(command, nth)) {}

    VirtualLine::Settings StopAt(std::uint8_t command, int nth) {
        VirtualLine::Settings settings;
        settings.onRequest = [this, command, nth](std::uint8_t got, int n) {
            if (got == command && n == nth) {
                stop = true;
            }
        };
        return settings;
    }

    LoadOutcome load(int messages) {
        std::vector<PreparedMessage> batch;
        for (int n = 0; n < messages; ++n) {
            std::vector<std::uint8_t> raw(1000, static_cast<std::uint8_t>(n + 1));
            batch.push_back(
                {n + 4, "m" + std::to_string(n) + ".wav", protocol::BuildSectorImage(raw), 1000});
        }
        Output output(out, err);
        PortOutput port(output, "virtual", false);
        return LoadMessages(exchange, batch, port, stop);
    }
    [[nodiscard]] std::size_t sent(std::uint8_t command) const { return line.sent(command).size(); }

    std::atomic<bool> stop{false};
    devsim::Device device;
    VirtualLine line;
    DeviceExchange exchange{line, "virtual", nullptr};
    std::ostringstream out;
    std::ostringstream err;
};

TEST(LoadStop, DuringFlashModeInStillSwitchesFlashModeOut) {
    StopRun r(protocol::CMD_FLASH_MODE, 1);
    const LoadOutcome outcome = r.load(2);
    EXPECT_TRUE(outcome.interrupted);
    EXPECT_EQ(outcome.exitCode, kExitInterrupted);
    EXPECT_EQ(r.sent(protocol::CMD_SECTOR_ERASE), 0U);
    EXPECT_EQ(r.sent(protocol::CMD_FLASH_MODE), 2U);
    EXPECT_TRUE(outcome.flashModeOut);
    EXPECT_FALSE(r.device.flashMode());
}

TEST(LoadStop, DuringTheLastPageKeepsTheWholeRow) {
    StopRun r(protocol::CMD_PAGE_WRITE, 256);
    const LoadOutcome outcome = r.load(2);
    ASSERT_EQ(outcome.messages.size(), 1U);
    EXPECT_TRUE(outcome.messages[0].loaded);
    EXPECT_EQ(outcome.messages[0].number, 4);
    EXPECT_TRUE(outcome.interrupted);
    EXPECT_EQ(outcome.exitCode, kExitInterrupted);
    EXPECT_EQ(r.sent(protocol::CMD_SECTOR_ERASE), 1U);
    EXPECT_EQ(r.sent(protocol::CMD_PAGE_WRITE), 256U);
    EXPECT_FALSE(r.device.flashMode());
}

// The stop came with the last page of the only message: everything asked for
// is loaded, and the run is no interruption.
TEST(LoadStop, DuringTheLastPageOfTheLastMessageIsNoInterruption) {
    StopRun r(protocol::CMD_PAGE_WRITE, 256);
    const LoadOutcome outcome = r.load(1);
    ASSERT_EQ(outcome.messages.size(), 1U);
    EXPECT_TRUE(outcome.messages[0].loaded);
    EXPECT_FALSE(outcome.interrupted);
    EXPECT_EQ(outcome.exitCode, kExitOk);
    EXPECT_TRUE(outcome.flashModeOut);
    EXPECT_FALSE(r.device.flashMode());
}

// Out went every try without an answer: the device's mode is unknown.
TEST(LoadStop, AFlashModeOutNeverAnsweredFailsTheLoad) {
    VirtualLine::Settings settings;
    settings.dropReply = [](std::uint8_t command, int nth) {
        return command == protocol::CMD_FLASH_MODE && nth >= 2;
    };
    StopRun r(settings);
    const LoadOutcome outcome = r.load(1);
    ASSERT_EQ(outcome.messages.size(), 1U);
    EXPECT_TRUE(outcome.messages[0].loaded);
    EXPECT_FALSE(outcome.flashModeOut);
    EXPECT_TRUE(outcome.modeUnknown);
    EXPECT_EQ(outcome.exitCode, kExitModeUnknown);
    EXPECT_EQ(r.sent(protocol::CMD_FLASH_MODE), 1U + 10U);  // in, then out every try
    EXPECT_NE(r.err.str().find(" [VUZIR_EVARI OUT]  Устройство не отвечает!"), std::string::npos)
        << r.err.str();
}

// Flash mode toggles on each request: one that went out again (its reply
// late or lost) leaves the device's mode unknown, and the load never ends as
// a success. A reply after 600 ms, past a try of 500, let two requests in:
// the device was out of flash mode again when the pages would have come.
struct ToggleCase {
    const char* name;
    std::function<Micros(std::uint8_t, int)> delay;
    std::function<bool(std::uint8_t, int)> drop;
    std::size_t flashModeRequests;
    std::size_t erases;
};

void PrintTo(const ToggleCase& c, std::ostream* os) {
    *os << c.name;
}

class LoadToggle : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(LoadToggle, AFlashModeRequestSentTwiceEndsInModeUnknown) {
    const ToggleCase& c = GetParam();
    VirtualLine::Settings settings;
    settings.replyDelay = c.delay;
    settings.dropReply = c.drop;
    StopRun r(settings);
    const LoadOutcome outcome = r.load(1);
    EXPECT_TRUE(outcome.modeUnknown);
    EXPECT_EQ(outcome.exitCode, kExitModeUnknown);
    EXPECT_EQ(r.sent(protocol::CMD_FLASH_MODE), c.flashModeRequests);
    EXPECT_EQ(r.sent(protocol::CMD_SECTOR_ERASE), c.erases);
    EXPECT_NE(r.err.str().find("VUZIR_EVARI: выключите и включите его"), std::string::npos)
        << r.err.str();
}

INSTANTIATE_TEST_SUITE_P(
    Cli, LoadToggle,
    ::testing::Values(ToggleCase{"FlashModeAnsweredAfter600ms",
                                 [](std::uint8_t command, int) {
                                     return command == protocol::CMD_FLASH_MODE ? Micros(600'000)
                                                                                : Micros(0);
                                 },
                                 {},
                                 2,
                                 0},
                      ToggleCase{"TwoFlashModeInRepliesLost",
                                 {},
                                 [](std::uint8_t command, int nth) {
                                     return command == protocol::CMD_FLASH_MODE && nth <= 2;
                                 },
                                 3,
                                 0},
                      ToggleCase{"TheFlashModeOutReplyLost",
                                 {},
                                 [](std::uint8_t command, int nth) {
                                     return command == protocol::CMD_FLASH_MODE && nth == 2;
                                 },
                                 3,
                                 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The batch tells the command line which request went unanswered and after
// how many pages as values; each failure names the request, the console's
// text and, for a page, the pages acknowledged before it.
TEST(LoadFailure, NamesTheUnansweredRequest) {
    struct Case {
        std::uint8_t command;
        int nth;
        std::string rowFailure;    // of message 4
        std::string batchFailure;  // flash mode in or out: how it begins
        int pagesAcked;
        int exitCode;
    };
    const Case cases[] = {
        {protocol::CMD_SECTOR_ERASE, 1, "sector erase:  [Стирание]  Устройство не отвечает!", "", 0,
         kExitDevice},
        {protocol::CMD_PAGE_WRITE, 10, "page write:  [Загрузка]  Устройство не отвечает! (page 9)",
         "", 9, kExitDevice},
        // Asked every try without an answer: the mode is unknown as well.
        {protocol::CMD_FLASH_MODE, 1, "",
         "flash mode in:  [VUZIR_EVARI IN]  Устройство не отвечает!\n", 0, kExitModeUnknown},
    };
    for (const Case& c : cases) {
        VirtualLine::Settings settings;
        settings.dropReply = [&c](std::uint8_t command, int nth) {
            return command == c.command && (command == protocol::CMD_FLASH_MODE || nth == c.nth);
        };
        StopRun r(settings);
        const LoadOutcome outcome = r.load(1);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.rowFailure;
        if (c.batchFailure.empty()) {
            EXPECT_EQ(outcome.failure, "");
        } else {
            EXPECT_EQ(outcome.failure.substr(0, c.batchFailure.size()), c.batchFailure);
        }
        if (c.rowFailure.empty()) {
            EXPECT_TRUE(outcome.messages.empty());
            continue;
        }
        ASSERT_EQ(outcome.messages.size(), 1U) << c.rowFailure;
        EXPECT_FALSE(outcome.messages[0].loaded);
        EXPECT_EQ(outcome.messages[0].failure, c.rowFailure);
        EXPECT_EQ(outcome.messages[0].pagesAcked, c.pagesAcked);
        EXPECT_TRUE(outcome.flashModeOut);
    }
}

// A device that never answers one kind of request: its limit runs out on the
// virtual clock, the batch ends as the console's does, with the console's
// text, and flash mode out goes wherever flash mode in was answered.
struct SilenceCase {
    const char* name;
    std::uint8_t command;
    std::string message;   // in the error output
    std::string commands;  // on the line, repeats of a command folded
    std::size_t flashModeRequests;
};

void PrintTo(const SilenceCase& c, std::ostream* os) {
    *os << c.name;
}

class LoadSilence : public ::testing::TestWithParam<SilenceCase> {};

TEST_P(LoadSilence, EndsTheBatchWithTheConsolesText) {
    const SilenceCase& c = GetParam();
    VirtualLine::Settings settings;
    settings.dropReply = [&](std::uint8_t command, int) { return command == c.command; };
    StopRun r(settings);
    const LoadOutcome outcome = r.load(1);
    EXPECT_EQ(outcome.exitCode, kExitDevice);
    EXPECT_FALSE(outcome.interrupted);
    EXPECT_NE(r.err.str().find(c.message), std::string::npos) << r.err.str();
    std::string commands;
    for (const auto& sent : r.line.sent()) {
        const char letter = sent.command == protocol::CMD_FLASH_MODE     ? 'F'
                            : sent.command == protocol::CMD_SECTOR_ERASE ? 'E'
                            : sent.command == protocol::CMD_PAGE_WRITE   ? 'P'
                                                                         : '?';
        if (commands.empty() || commands.back() != letter || letter == 'F') {
            commands += letter;
        }
    }
    EXPECT_EQ(commands, c.commands);
    EXPECT_EQ(r.sent(protocol::CMD_FLASH_MODE), c.flashModeRequests);
    EXPECT_FALSE(r.device.flashMode());
}

INSTANTIATE_TEST_SUITE_P(Faults, LoadSilence,
                         ::testing::Values(
                             // Asked once and waited for 10 s; flash mode out still goes.
                             SilenceCase{"NoAnswerToErase", protocol::CMD_SECTOR_ERASE,
                                         " [Стирание]  Устройство не отвечает!", "FEF", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talveno::cli
