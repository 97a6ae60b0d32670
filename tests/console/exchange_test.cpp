// SPDX-License-Identifier: MIT
// ExchangeScheduler and ReplyDispatcher without a window: the window's few
// reads and writes are played by a small stand-in.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "device_request.h"
#include "exchange.h"
#include "request_table.h"

namespace talveno::console {
namespace {

using Bytes = std::vector<std::uint8_t>;

class WindowStandIn : public ExchangeView {
public:
    bool grandPressed() const override { return grand; }
    void showRemoteActive(bool active) override { shapeGrandLime = active; }
    void RefreshStatusPage() override { ++refreshes; }
    void SetStatusText(int panel, const std::string& text) override { panels[panel] = text; }
    void ShowStatusStale(bool stale) override { staleShown.push_back(stale); }

    bool grand = false;
    std::optional<bool> shapeGrandLime;
    int refreshes = 0;
    std::map<int, std::string> panels;
    std::vector<bool> staleShown;
};

struct Fixture {
    ExchangeState state;
    WindowStandIn window;
    Exchange exchange{state, window};

    // One scheduler pass; the frame it leaves staged, empty when none.
    Bytes pass() {
        link::TxStaging staging;
        exchange.ExchangeScheduler(staging);
        if (staging.txPending == 0) {
            return {};
        }
        return Bytes(staging.txFrame.begin(), staging.txFrame.begin() + staging.txLength);
    }

    // A handler's request, added to the pending list; its id.
    std::uint64_t raise(RequestKind kind, std::uint8_t argument = 0, const Bytes& payload = {}) {
        return state.pending.add(kind, argument, payload);
    }
    const PendingRequest& pending(std::uint64_t id) { return *state.pending.find(id); }

    void reply(std::uint8_t command, const Bytes& payload = {}) {
        link::TxStaging s;
        ASSERT_TRUE(link::SendCommand(s, command, 0, payload.data(),
                                      static_cast<std::uint16_t>(payload.size())));
        exchange.ReplyDispatcher({s.txFrame.data(), s.txLength});
    }
};

std::uint8_t CommandOf(const Bytes& frame) {
    return frame.empty() ? 0 : frame[link::kCommandOffset];
}

TEST(ExchangeScheduler, StatusPollEverySixthPassOnTheStatusPageOnly) {
    Fixture f;
    f.state.flags.onStatusPage = 1;
    std::vector<int> polled;
    for (int pass = 1; pass <= 13; ++pass) {
        const Bytes frame = f.pass();
        if (!frame.empty()) {
            EXPECT_EQ(CommandOf(frame), protocol::CMD_STATUS);
            EXPECT_EQ(frame.size(), 20U);
            polled.push_back(pass);
        }
    }
    EXPECT_EQ(polled, (std::vector<int>{1, 7, 13}));

    f.state.flags.onStatusPage = 0;
    f.state.flags.onConfigPage = 1;
    for (int pass = 0; pass < 12; ++pass) {
        EXPECT_TRUE(f.pass().empty());
    }
}

TEST(ExchangeScheduler, RemoteModeReconciliationComesFirstAndSkipsTheRest) {
    Fixture f;
    f.state.flags.onStatusPage = 1;
    const auto write = f.raise(RequestKind::ConfigWrite);  // of another page: untouched throughout
    f.window.grand = true;
    // Eight passes from a countdown of 8: it runs down meanwhile, so the pass
    // after the reconciliation polls at once.
    f.state.statusCountdown = 8;
    for (int pass = 0; pass < 8; ++pass) {
        EXPECT_EQ(CommandOf(f.pass()), protocol::CMD_REMOTE_MODE) << pass;
        EXPECT_EQ(f.state.statusCountdown, 7 - pass);
    }

    f.reply(protocol::CMD_REMOTE_MODE);
    EXPECT_EQ(f.state.flags.remoteActive, 1);
    EXPECT_EQ(f.window.shapeGrandLime, true);
    EXPECT_EQ(CommandOf(f.pass()), protocol::CMD_STATUS);

    // Released: asked again until a reply clears it; two replies in a row
    // toggle back.
    f.window.grand = false;
    EXPECT_EQ(CommandOf(f.pass()), protocol::CMD_REMOTE_MODE);
    f.reply(protocol::CMD_REMOTE_MODE);
    f.reply(protocol::CMD_REMOTE_MODE);
    EXPECT_EQ(f.state.flags.remoteActive, 1);
    f.reply(protocol::CMD_REMOTE_MODE);
    EXPECT_EQ(f.state.flags.remoteActive, 0);
    EXPECT_EQ(f.window.shapeGrandLime, false);
    EXPECT_TRUE(f.pending(write).raised);
}

struct LastStagingCase {
    const char* name;
    bool onLoadPage;                  // else the configuration page
    std::vector<RequestKind> raised;  // in the order asked
};

class LastStagingWins : public ::testing::TestWithParam<LastStagingCase> {};

// Every raised request of the page shown is taken in one pass; only the last
// one staged goes out and is due, the others run into their time-outs.
TEST_P(LastStagingWins, EveryRaisedRequestTakenOnlyTheLastSentAndDue) {
    Fixture f;
    (GetParam().onLoadPage ? f.state.flags.onLoadPage : f.state.flags.onConfigPage) = 1;
    std::vector<std::uint64_t> ids;
    for (const RequestKind kind : GetParam().raised) {
        ids.push_back(f.raise(kind));
    }
    EXPECT_EQ(CommandOf(f.pass()), protocol::CommandOf(GetParam().raised.back()));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_FALSE(f.pending(ids[i]).raised) << i;
        EXPECT_EQ(f.pending(ids[i]).due, i + 1 == ids.size()) << i;
    }
    EXPECT_TRUE(f.pass().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Console, LastStagingWins,
    ::testing::Values(
        LastStagingCase{"Erase", true, {RequestKind::SectorErase}},
        LastStagingCase{"EraseAndPage", true, {RequestKind::SectorErase, RequestKind::PageWrite}},
        LastStagingCase{"PageAndFlash", true, {RequestKind::PageWrite, RequestKind::FlashModeIn}},
        LastStagingCase{
            "FlashAndErase", true, {RequestKind::FlashModeOut, RequestKind::SectorErase}},
        LastStagingCase{
            "AllThree",
            true,
            {RequestKind::SectorErase, RequestKind::PageWrite, RequestKind::FlashModeIn}},
        LastStagingCase{"ConfigRead", false, {RequestKind::ConfigRead}},
        LastStagingCase{"ReadAndWrite", false, {RequestKind::ConfigRead, RequestKind::ConfigWrite}},
        LastStagingCase{
            "WriteAndRead", false, {RequestKind::ConfigWrite, RequestKind::ConfigRead}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExchangeScheduler, RequestsOfAnInactivePageWaitForIt) {
    Fixture f;
    f.state.flags.onStatusPage = 1;
    const auto write = f.raise(RequestKind::ConfigWrite);
    const auto erase = f.raise(RequestKind::SectorErase);
    for (int pass = 0; pass < 7; ++pass) {
        const Bytes frame = f.pass();
        EXPECT_TRUE(frame.empty() || CommandOf(frame) == protocol::CMD_STATUS);
    }
    EXPECT_TRUE(f.pending(write).raised);
    EXPECT_TRUE(f.pending(erase).raised);
    f.state.flags.onStatusPage = 0;
    f.state.flags.onConfigPage = 1;
    EXPECT_EQ(CommandOf(f.pass()), protocol::CMD_CONFIG_WRITE);
    EXPECT_TRUE(f.pending(write).due);
    EXPECT_TRUE(f.pending(erase).raised);
}

TEST(ExchangeScheduler, SectorEraseCarriesTheSectorAndPageWriteThePayload) {
    Fixture f;
    f.state.flags.onLoadPage = 1;
    (void)f.raise(RequestKind::SectorErase, 14);
    EXPECT_EQ(f.pass(), (Bytes{0x77, 0x75, 0x69, 0x88, 0, 0, 14, 0x0A}));

    protocol::PagePayload page{};
    for (std::size_t i = 0; i < protocol::kPagePayloadSize; ++i) {
        page[i] = static_cast<std::uint8_t>(i);
    }
    const DeviceRequest request = DeviceRequest::Page(page);
    (void)f.raise(request.kind, request.argument, request.payload);
    const Bytes frame = f.pass();
    ASSERT_EQ(frame.size(), 268U);
    EXPECT_TRUE(std::equal(page.begin(), page.end(), frame.begin() + link::kPayloadOffset));
}

TEST(ExchangeScheduler, ConfigWriteSendsTheEditedRecordSealed) {
    Fixture f;
    f.state.flags.onConfigPage = 1;
    for (std::size_t i = 0; i < kConfigRecordSize; ++i) {
        f.state.configEdited[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    const ConfigRecord edited = f.state.configEdited;
    // Asked for with another record: the write carries the record edited at
    // the moment it goes out.
    (void)f.raise(RequestKind::ConfigWrite, 0, Bytes(kConfigRecordSize, 0x11));
    const Bytes frame = f.pass();
    ASSERT_EQ(frame.size(), 82U);
    const Bytes payload(frame.begin() + 8, frame.begin() + 80);
    EXPECT_TRUE(std::equal(edited.begin(), edited.begin() + 69, payload.begin()));
    EXPECT_EQ(payload[69], 1);
    const std::uint16_t crc = link::Crc16(payload.data(), 70);
    EXPECT_EQ(payload[70], crc & 0xFF);
    EXPECT_EQ(payload[71], crc >> 8);
    EXPECT_EQ(f.state.configEdited, edited);
    EXPECT_TRUE(
        std::equal(f.state.configOutgoing.begin(), f.state.configOutgoing.end(), payload.begin()));
}

struct ReplyCase {
    const char* name;
    std::uint8_t command;
    // The request that went out and waits for this reply, if any.
    std::optional<RequestKind> due;
    bool counted;  // in the I/O count
    bool dropped;  // counted as a reply no request expected
};

class DispatcherReplies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(DispatcherReplies, AnswerTheirDueRequestOrAreDropped) {
    Fixture f;
    f.state.ioCount = 41;
    const auto& c = GetParam();
    f.state.flags.onLoadPage = 1;
    f.state.flags.onConfigPage = 1;
    std::optional<std::uint64_t> id;
    if (c.due) {
        id = f.raise(*c.due);
        ASSERT_FALSE(f.pass().empty());
    }
    // Raised and not yet sent: a reply is never its answer.
    const auto waiting = f.raise(RequestKind::ConfigWrite);
    const Bytes payload = c.command == protocol::CMD_STATUS        ? Bytes(186, 1)
                          : c.command == protocol::CMD_CONFIG_READ ? Bytes(72, 2)
                                                                   : Bytes{};
    f.reply(c.command, payload);
    if (id) {
        const PendingRequest& answered = f.pending(*id);
        ASSERT_TRUE(answered.reply.has_value());
        EXPECT_EQ(*answered.reply, payload);
        EXPECT_FALSE(answered.due) << "a reply answers its request once";
    }
    EXPECT_FALSE(f.pending(waiting).reply.has_value());
    EXPECT_EQ(f.state.droppedReplies, c.dropped ? 1U : 0U);
    EXPECT_EQ(f.state.ioCount, c.counted ? 42 : 41);
    EXPECT_EQ(f.window.panels[kIoCountPanel],
              c.counted ? " I/O count: 000042 " : " I/O count: 000041 ");
}

INSTANTIATE_TEST_SUITE_P(
    Console, DispatcherReplies,
    ::testing::Values(
        ReplyCase{"Status", protocol::CMD_STATUS, std::nullopt, true, false},
        ReplyCase{"Zero", 0x00, std::nullopt, true, true},
        ReplyCase{"Remote", protocol::CMD_REMOTE_MODE, std::nullopt, true, false},
        ReplyCase{"FlashModeIn", protocol::CMD_FLASH_MODE, RequestKind::FlashModeIn, false, false},
        ReplyCase{"FlashModeOut", protocol::CMD_FLASH_MODE, RequestKind::FlashModeOut, false,
                  false},
        ReplyCase{"Erase", protocol::CMD_SECTOR_ERASE, RequestKind::SectorErase, true, false},
        ReplyCase{"PageWrite", protocol::CMD_PAGE_WRITE, RequestKind::PageWrite, true, false},
        ReplyCase{"ConfigRead", protocol::CMD_CONFIG_READ, RequestKind::ConfigRead, true, false},
        ReplyCase{"ConfigWrite", protocol::CMD_CONFIG_WRITE, RequestKind::ConfigWrite, true, false},
        // A reply with no request of its kind out on the line (one that came
        // after its wait gave up) is counted and dropped, and acknowledges
        // nothing.
        ReplyCase{"LateErase", protocol::CMD_SECTOR_ERASE, std::nullopt, true, true},
        ReplyCase{"LatePage", protocol::CMD_PAGE_WRITE, std::nullopt, true, true},
        ReplyCase{"LateFlashMode", protocol::CMD_FLASH_MODE, std::nullopt, false, true},
        ReplyCase{"LateConfigWrite", protocol::CMD_CONFIG_WRITE, std::nullopt, true, true},
        ReplyCase{"Unknown", 0x41, std::nullopt, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A reply of one request's command never answers a request of another
// command, even while that one is due.
TEST(ReplyDispatcher, AReplyAnswersOnlyItsOwnCommand) {
    Fixture f;
    f.state.flags.onLoadPage = 1;
    const auto erase = f.raise(RequestKind::SectorErase, 2);
    ASSERT_EQ(CommandOf(f.pass()), protocol::CMD_SECTOR_ERASE);
    f.reply(protocol::CMD_PAGE_WRITE);
    f.reply(protocol::CMD_FLASH_MODE);
    EXPECT_FALSE(f.pending(erase).reply.has_value());
    EXPECT_TRUE(f.pending(erase).due);
    EXPECT_EQ(f.state.droppedReplies, 2U);
}

TEST(ReplyDispatcher, StoresWholePayloadsOnly) {
    Fixture f;
    Bytes status(186);
    for (std::size_t i = 0; i < status.size(); ++i) {
        status[i] = static_cast<std::uint8_t>(i);
    }
    f.reply(protocol::CMD_STATUS, status);
    EXPECT_TRUE(std::equal(status.begin(), status.end(), f.state.statusBlock.begin()));
    EXPECT_EQ(f.window.refreshes, 1);

    // Short replies: counted, never stored or shown.
    f.reply(protocol::CMD_STATUS, Bytes(100, 0xEE));
    EXPECT_TRUE(std::equal(status.begin(), status.end(), f.state.statusBlock.begin()));
    EXPECT_EQ(f.window.refreshes, 1);
    f.state.flags.onConfigPage = 1;
    const auto read = f.raise(RequestKind::ConfigRead);
    ASSERT_EQ(CommandOf(f.pass()), protocol::CMD_CONFIG_READ);  // the read went out
    f.reply(protocol::CMD_CONFIG_READ, Bytes(71, 0xEE));
    EXPECT_FALSE(f.pending(read).reply.has_value());
    EXPECT_TRUE(f.pending(read).due);
    EXPECT_EQ(f.state.ioCount, 3);

    Bytes record(72);
    record[0] = 0x77;
    record[71] = 0x99;
    // Damaged on the line: one byte changed after the checksum was made.
    link::TxStaging damaged;
    ASSERT_TRUE(link::SendCommand(damaged, protocol::CMD_CONFIG_READ, 0, record.data(), 72));
    damaged.txFrame[link::kPayloadOffset + 5] ^= 0x5A;
    f.exchange.ReplyDispatcher({damaged.txFrame.data(), damaged.txLength});
    EXPECT_FALSE(f.pending(read).reply.has_value());
    EXPECT_TRUE(f.pending(read).due);

    f.reply(protocol::CMD_CONFIG_READ, record);
    ASSERT_TRUE(f.pending(read).reply.has_value());
    EXPECT_EQ(*f.pending(read).reply, record);
}

// A configuration reply while no read is due (a stray one from a device that
// answers twice) is counted and dropped, never taken: during the "OK" pause
// after a read it would overwrite the record the page is about to copy.
TEST(ReplyDispatcher, AConfigReplyWithNoReadDueLeavesTheIncomingRecord) {
    Fixture f;
    f.state.flags.onConfigPage = 1;
    ConfigRecord held{};
    held[0] = 0x77;
    f.state.configIncoming = held;
    const auto read = f.raise(RequestKind::ConfigRead);
    ASSERT_EQ(CommandOf(f.pass()), protocol::CMD_CONFIG_READ);
    Bytes record(72, 0x11);
    record[10] = 5;
    f.reply(protocol::CMD_CONFIG_READ, record);
    ASSERT_TRUE(f.pending(read).reply.has_value());  // answered; the page has not copied it yet

    f.reply(protocol::CMD_CONFIG_READ, Bytes(72, 0x42));
    EXPECT_EQ(*f.pending(read).reply, record);
    EXPECT_FALSE(f.pending(read).due);
    EXPECT_EQ(f.state.configIncoming, held);
    EXPECT_EQ(f.state.droppedReplies, 1U);
    EXPECT_EQ(f.state.ioCount, 2);
}

TEST(IoCountText, SixDigitsAtLeast) {
    EXPECT_EQ(IoCountText(42), " I/O count: 000042 ");
    EXPECT_EQ(IoCountText(1234567), " I/O count: 1234567 ");
    EXPECT_EQ(IoCountText(0), " I/O count: 000000 ");
}

TEST(SimulationBlock, BitOrderAndAnalogBytes) {
    SimulationState sim;
    sim.simToggles[0] = 1;   // byte 0 bit 7
    sim.simToggles[4] = 1;   // byte 0 bit 3
    sim.simToggles[8] = 1;   // byte 1 bit 7
    sim.simToggles[15] = 1;  // byte 1 bit 0
    sim.simToggles[16] = 1;  // never sent
    sim.simFuel = 200;
    sim.simTemperatura = 0x1FF;
    const SimulationBlock block = BuildSimulationBlock(sim);
    EXPECT_EQ(block, (SimulationBlock{0x88, 0x81, 200, 0xFF, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace talveno::console
