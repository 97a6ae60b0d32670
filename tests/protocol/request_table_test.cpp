// SPDX-License-Identifier: MIT
// The request table, once, against both ways the programs talk to the device:
// the console's exchange cycle (its scheduler, dispatcher and waits on the
// link's virtual clock) and the command line's stop-and-wait exchange (on a
// virtual line). Each row pins its command, its wait and its text to literal
// values: a bound changed in the table turns both programs' rows red.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "device_exchange.h"
#include "device_request.h"
#include "request_table.h"
#include "virtual_line.h"
#include "virtual_link.h"

namespace talveno {
namespace {

using namespace std::chrono_literals;
using console::DeviceRequest;
using protocol::Millis;
using protocol::RequestKind;
using protocol::RequestResult;
using testing_support::Micros;
using testing_support::QuietWindow;
using testing_support::VirtualLine;
using testing_support::VirtualLink;
using Bytes = std::vector<std::uint8_t>;

struct Row {
    std::string name;
    RequestKind kind;
    std::uint8_t command;
    int tries;
    Millis tryTime;
    bool repeat;
    std::string noAnswer;
    bool console;  // a handler of the console waits on it
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

const std::vector<Row> kRows = {
    {"FlashModeIn", RequestKind::FlashModeIn, 0x70, 8, 500ms, true,
     " [VUZIR_EVARI IN]  Устройство не отвечает!", true},
    {"FlashModeOut", RequestKind::FlashModeOut, 0x70, 10, 500ms, true,
     " [VUZIR_EVARI OUT]  Устройство не отвечает!", true},
    {"SectorErase", RequestKind::SectorErase, 0x88, 20, 500ms, false,
     " [Стирание]  Устройство не отвечает!", true},
    {"PageWrite", RequestKind::PageWrite, 0x30, 20, 50ms, false,
     " [Загрузка]  Устройство не отвечает!", true},
    {"ConfigRead", RequestKind::ConfigRead, 0x60, 10, 500ms, false, "Устройство не отвечает!",
     true},
    {"ConfigWrite", RequestKind::ConfigWrite, 0x50, 10, 500ms, false, "Устройство не отвечает!",
     true},
    {"Status", RequestKind::Status, 0x20, 10, 500ms, false, "Устройство не отвечает!", false},
};

// What each program's request of `kind` carries here: zeros of its size.
Bytes PayloadOf(RequestKind kind) {
    switch (kind) {
        case RequestKind::PageWrite:
            return Bytes(protocol::kPagePayloadSize, 0);
        case RequestKind::Status:
            return Bytes(protocol::kSimulationBlockSize, 0);
        case RequestKind::ConfigWrite:
            return Bytes(protocol::kConfigRecordSize, 0);
        default:
            return {};
    }
}

// The console: its exchange on the page the request belongs to.
struct ConsoleSide {
    explicit ConsoleSide(VirtualLink::Settings settings) : link(exchange, device, settings) {}
    RequestResult ask(RequestKind kind) {
        state.flags.onLoadPage = 1;
        state.flags.onConfigPage = 0;
        if (kind == RequestKind::ConfigRead || kind == RequestKind::ConfigWrite) {
            state.flags.onLoadPage = 0;
            state.flags.onConfigPage = 1;
        }
        DeviceRequest request{kind, 3, PayloadOf(kind)};
        return console::RunRequest(state, request, link).result;
    }
    std::vector<Micros> requestTimes(std::uint8_t command) const {
        std::vector<Micros> times;
        for (const auto& r : link.received(command)) {
            times.push_back(r.at);
        }
        return times;
    }

    console::ExchangeState state;
    QuietWindow window;
    console::Exchange exchange{state, window};
    devsim::Device device;
    VirtualLink link;
};

// The command line: its exchange on a line of its own.
struct CliSide {
    explicit CliSide(VirtualLine::Settings settings) : line(device, std::move(settings)) {}
    cli::Reply ask(RequestKind kind) { return exchange.exchange(kind, 3, PayloadOf(kind)); }
    std::vector<Micros> requestTimes(std::uint8_t command) const {
        std::vector<Micros> times;
        for (const auto& s : line.sent(command)) {
            times.push_back(s.at);
        }
        return times;
    }

    devsim::Device device;
    VirtualLine line;
    cli::DeviceExchange exchange{line, "virtual", nullptr};
};

class EachRequest : public ::testing::TestWithParam<Row> {};

TEST_P(EachRequest, IsInTheTableAsTheDeviceNeedsIt) {
    const Row& row = GetParam();
    const protocol::RequestSpec& entry = protocol::SpecOf(row.kind);
    EXPECT_EQ(entry.kind, row.kind);
    EXPECT_EQ(entry.command, row.command);
    EXPECT_EQ(entry.wait.tries, row.tries);
    EXPECT_EQ(entry.wait.tryTime, row.tryTime);
    EXPECT_EQ(entry.wait.repeatRequest, row.repeat);
    EXPECT_EQ(entry.noAnswer, row.noAnswer);
}

// A device that never answers: each program asks as often as the tries say
// (once, or once a try), a try apart, and gives up at the bound.
TEST_P(EachRequest, ASilentDeviceIsAskedAsTheWaitSays) {
    const Row& row = GetParam();
    const Millis bound = row.tries * row.tryTime;
    const int requests = row.repeat ? row.tries : 1;

    if (row.console) {
        VirtualLink::Settings silent;
        silent.dropReply = [](std::uint8_t, int) { return true; };
        ConsoleSide console(silent);
        EXPECT_EQ(console.ask(row.kind), RequestResult::NoReply);
        EXPECT_EQ(console.link.now(), bound) << "console";
        const auto times = console.requestTimes(row.command);
        ASSERT_EQ(static_cast<int>(times.size()), requests) << "console";
        for (std::size_t i = 1; i < times.size(); ++i) {
            // Asked again a whole try after it went out, in the next cycle.
            const Micros gap = times[i] - times[i - 1];
            EXPECT_GE(gap, row.tryTime) << "console, request " << i;
            EXPECT_LT(gap, row.tryTime + 2 * 50ms) << "console, request " << i;
        }
    }

    VirtualLine::Settings silent;
    silent.dropReply = [](std::uint8_t, int) { return true; };
    CliSide cli(silent);
    EXPECT_EQ(cli.ask(row.kind).result, RequestResult::NoReply);
    const auto times = cli.requestTimes(row.command);
    ASSERT_EQ(static_cast<int>(times.size()), requests) << "command line";
    // Each wait runs from the moment its request has left the line.
    EXPECT_EQ(cli.line.exactNow(), times.back() + Micros(row.repeat ? row.tryTime : bound))
        << "command line";
    for (std::size_t i = 1; i < times.size(); ++i) {
        const Micros lineTime = times[0];  // the first request left after its line time
        EXPECT_EQ(times[i] - times[i - 1], Micros(row.tryTime) + lineTime)
            << "command line, request " << i;
    }
}

// The device answers late, but within the try its request went out in:
// both programs take the reply.
TEST_P(EachRequest, ALateReplyWithinItsTryCounts) {
    const Row& row = GetParam();
    const Millis bound = row.tries * row.tryTime;
    // The erase takes the device 300 ms itself; the margin covers it.
    const Micros late = Micros(row.repeat ? row.tryTime : bound) - 400ms;
    const auto slowOnly = [&](std::uint8_t command, int) {
        return command == row.command ? late : Micros(0);
    };
    // Erases and pages are taken in flash mode only.
    const bool inFlashMode =
        row.kind == RequestKind::SectorErase || row.kind == RequestKind::PageWrite;
    if (row.console) {
        VirtualLink::Settings slow;
        slow.replyDelay = slowOnly;
        ConsoleSide console(slow);
        if (inFlashMode) {
            ASSERT_EQ(console.ask(RequestKind::FlashModeIn), RequestResult::Replied);
        }
        const Millis start = console.link.now();
        EXPECT_EQ(console.ask(row.kind), RequestResult::Replied) << "console";
        EXPECT_LT(console.link.now() - start, bound);
    }
    VirtualLine::Settings slow;
    slow.replyDelay = slowOnly;
    CliSide cli(slow);
    if (inFlashMode) {
        ASSERT_EQ(cli.ask(RequestKind::FlashModeIn).result, RequestResult::Replied);
    }
    EXPECT_EQ(cli.ask(row.kind).result, RequestResult::Replied) << "command line";
    EXPECT_EQ(cli.requestTimes(row.command).size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Protocol, EachRequest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return info.param.name; });

// What the rest of a row says: the name both ends log, the console page the
// request goes out from, the bytes its reply must carry, the time after which
// the exchange log counts it unanswered, and whether the I/O count counts it.
TEST(RequestTable, EachRowSaysEverythingAboutItsRequest) {
    using protocol::ConsolePage;
    struct Facts {
        RequestKind kind;
        std::string_view name;
        ConsolePage page;
        std::size_t replySize;
        Millis unanswered;
        bool counted;
    };
    const Facts facts[] = {
        {RequestKind::Status, "status", ConsolePage::Status, 186, 2000ms, true},
        {RequestKind::RemoteMode, "remote mode", ConsolePage::Any, 0, 1000ms, true},
        {RequestKind::FlashModeIn, "flash mode", ConsolePage::Load, 0, 500ms, false},
        {RequestKind::FlashModeOut, "flash mode", ConsolePage::Load, 0, 500ms, false},
        {RequestKind::SectorErase, "sector erase", ConsolePage::Load, 0, 10000ms, true},
        {RequestKind::PageWrite, "page write", ConsolePage::Load, 0, 1000ms, true},
        {RequestKind::ConfigRead, "config read", ConsolePage::Config, 72, 5000ms, true},
        {RequestKind::ConfigWrite, "config write", ConsolePage::Config, 0, 5000ms, true},
    };
    ASSERT_EQ(std::size(facts), protocol::kRequestTable.size());
    for (const Facts& f : facts) {
        const protocol::RequestSpec& row = protocol::SpecOf(f.kind);
        EXPECT_EQ(row.name, f.name);
        EXPECT_EQ(protocol::CommandName(row.command), f.name);
        EXPECT_EQ(row.page, f.page) << f.name;
        EXPECT_EQ(row.replySize, f.replySize) << f.name;
        EXPECT_EQ(row.unansweredAfter(), f.unanswered) << f.name;
        EXPECT_EQ(protocol::ReplyBound(row.command),
                  row.kind == RequestKind::FlashModeOut
                      ? protocol::SpecOf(RequestKind::FlashModeIn).unansweredAfter()
                      : f.unanswered)
            << f.name;
        EXPECT_EQ(row.replyCounted, f.counted) << f.name;
    }
    EXPECT_EQ(protocol::CommandName(0x41), "");
    EXPECT_EQ(protocol::ReplyBound(0x41), 1000ms);
}

// Flash mode out whose reply is lost on the line: asked again a try later
// and answered then, by both programs.
TEST(Transports, ALostFlashOutReplyIsAskedAgain) {
    const auto loseFirstOut = [](std::uint8_t command, int nth) {
        return command == protocol::CMD_FLASH_MODE && nth == 2;
    };
    VirtualLink::Settings lossy;
    lossy.dropReply = loseFirstOut;
    ConsoleSide console(lossy);
    ASSERT_EQ(console.ask(RequestKind::FlashModeIn), RequestResult::Replied);
    EXPECT_EQ(console.ask(RequestKind::FlashModeOut), RequestResult::Replied);
    const auto consoleTimes = console.requestTimes(protocol::CMD_FLASH_MODE);
    ASSERT_EQ(consoleTimes.size(), 3U);
    EXPECT_GE(consoleTimes[2] - consoleTimes[1], 500ms);

    VirtualLine::Settings lossyLine;
    lossyLine.dropReply = loseFirstOut;
    CliSide cli(lossyLine);
    ASSERT_EQ(cli.ask(RequestKind::FlashModeIn).result, RequestResult::Replied);
    EXPECT_EQ(cli.ask(RequestKind::FlashModeOut).result, RequestResult::Replied);
    const auto cliTimes = cli.requestTimes(protocol::CMD_FLASH_MODE);
    ASSERT_EQ(cliTimes.size(), 3U);
    EXPECT_GE(cliTimes[2] - cliTimes[1], 500ms);
}

// A header-only frame of `command`, as an acknowledgement comes.
Bytes Acknowledgement(std::uint8_t command) {
    return {'w', 'u', 'i', command, 0, 0, 0, 0x0A};
}

// A reply to another request (a late one, a stray one) never ends the wait
// of this one.
TEST(Transports, AReplyToAnotherCommandIsNotTaken) {
    const auto dropReads = [](std::uint8_t command, int) {
        return command == protocol::CMD_CONFIG_READ;
    };
    VirtualLink::Settings settings;
    settings.dropReply = dropReads;
    ConsoleSide console(settings);
    console.link.inject(Micros(200ms), Acknowledgement(protocol::CMD_CONFIG_WRITE));
    console.link.inject(Micros(300ms), Acknowledgement(protocol::CMD_SECTOR_ERASE));
    EXPECT_EQ(console.ask(RequestKind::ConfigRead), RequestResult::NoReply);
    EXPECT_EQ(console.state.droppedReplies, 2U);
    EXPECT_EQ(console.state.pending.size(), 0U);

    VirtualLine::Settings lineSettings;
    lineSettings.dropReply = dropReads;
    CliSide cli(lineSettings);
    cli.line.inject(Micros(200ms), Acknowledgement(protocol::CMD_CONFIG_WRITE));
    cli.line.inject(Micros(300ms), Acknowledgement(protocol::CMD_SECTOR_ERASE));
    EXPECT_EQ(cli.ask(RequestKind::ConfigRead).result, RequestResult::NoReply);
}

// A reply that comes after its wait gave up is not the next request's: the
// next erase goes out and is answered for itself. The late reply is swept
// over the cycles around the next request, so that one lands in the cycle in
// which the next erase is raised.
TEST(Transports, ALateEraseReplyIsNotTheNextOnes) {
    for (Micros late = 9'600ms; late <= 10'700ms; late += 10ms) {
        VirtualLink::Settings settings;
        settings.replyDelay = [late](std::uint8_t command, int nth) {
            return command == protocol::CMD_SECTOR_ERASE && nth == 1 ? late : Micros(0);
        };
        ConsoleSide console(settings);
        ASSERT_EQ(console.ask(RequestKind::FlashModeIn), RequestResult::Replied);
        (void)console.ask(RequestKind::SectorErase);
        const RequestResult second = console.ask(RequestKind::SectorErase);
        const auto erases = console.link.received(protocol::CMD_SECTOR_ERASE);
        if (second == RequestResult::Replied) {
            ASSERT_EQ(erases.size(), 2U)
                << "answered without going out, late by " << late.count() << " us";
        }
        EXPECT_EQ(console.state.pending.size(), 0U);
    }
}

// A frame cut short (a byte lost on the line) is dropped when the try runs
// out, so the next reply is read whole.
TEST(Transports, APartialFrameIsDroppedWhenTheTryRunsOut) {
    VirtualLine::Settings dropFirst;
    dropFirst.dropReply = [](std::uint8_t, int nth) { return nth == 1; };
    CliSide lossy(dropFirst);
    lossy.line.inject(Micros(5ms), {'w', 'u', 'i', protocol::CMD_CONFIG_READ, 72 + 2, 0, 0});
    EXPECT_EQ(lossy.ask(RequestKind::ConfigRead).result, RequestResult::NoReply);
    const cli::Reply second = lossy.ask(RequestKind::ConfigRead);
    ASSERT_EQ(second.result, RequestResult::Replied);
    ASSERT_EQ(second.payload.size(), protocol::kConfigRecordSize);
    EXPECT_EQ(second.payload, Bytes(lossy.device.config().begin(), lossy.device.config().end()));
}

}  // namespace
}  // namespace talveno
