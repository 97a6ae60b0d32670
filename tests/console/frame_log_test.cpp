// SPDX-License-Identifier: MIT
// The exchange log without a window: frames in and out, the counts, the rule
// for a request without a reply, and the saved lines, on times given by the
// test.
#include <gtest/gtest.h>

#include <vector>

#include "device_wait.h"
#include "frame_log.h"
#include "link_frame.h"

namespace talveno::console {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

Bytes Request(std::uint8_t command, std::uint8_t argument = 0, Bytes payload = {}) {
    link::TxStaging staging;
    EXPECT_TRUE(link::SendCommand(staging, command, argument, payload.data(),
                                  static_cast<std::uint16_t>(payload.size())));
    return {staging.txFrame.begin(), staging.txFrame.begin() + staging.txLength};
}

// A reply is built like a request: the same frame, the device's direction.
Bytes Reply(std::uint8_t command, Bytes payload = {}) {
    return Request(command, 0, std::move(payload));
}

TEST(FrameLog, ARequestAndItsReply) {
    FrameLog log;
    log.clear(1000ms);
    log.sent(1000ms, Request(link::CMD_SECTOR_ERASE, 3));
    log.received(1312ms, Reply(link::CMD_SECTOR_ERASE));
    ASSERT_EQ(log.frames().size(), 2U);
    const LoggedFrame& out = log.frames()[0];
    EXPECT_EQ(out.direction, FrameDirection::Out);
    EXPECT_EQ(out.command, link::CMD_SECTOR_ERASE);
    EXPECT_EQ(out.argument, 3);
    EXPECT_EQ(out.size, link::kHeaderSize);
    EXPECT_FALSE(out.sinceRequest);
    const LoggedFrame& in = log.frames()[1];
    EXPECT_EQ(in.direction, FrameDirection::In);
    EXPECT_EQ(in.sinceRequest, 312ms);
    EXPECT_EQ(log.counts(), (FrameCounts{1, 1, 0, 0}));
    EXPECT_EQ(LogLine(out, log.start()),
              "      0.000  ->  sector erase  len    8  arg   3  77 75 69 88 00 00 03 0A");
    EXPECT_EQ(LogLine(in, log.start()),
              "      0.312  <-  sector erase  len    8  arg   0  77 75 69 88 00 00 00 0A  +312 ms");
}

TEST(FrameLog, ABadChecksumIsCountedAndAnswersNothing) {
    FrameLog log;
    Bytes reply = Reply(link::CMD_STATUS, Bytes(186, 5));
    reply.back() ^= 0xFF;
    log.sent(0ms, Request(link::CMD_STATUS, 0, Bytes(10, 0)));
    log.received(20ms, reply);
    EXPECT_EQ(log.counts(), (FrameCounts{1, 0, 1, 0}));
    EXPECT_FALSE(log.frames().newest().checksumOk);
    EXPECT_FALSE(log.frames().newest().sinceRequest);
    EXPECT_EQ(HeadText(log.frames().newest()),
              "77 75 69 20 BC 00 00 0A 05 05 05 05 05 05 05 05 ...");
    EXPECT_TRUE(LogLine(log.frames().newest(), log.start()).ends_with("  CRC!"));
    // Its request stays open and is counted once its wait has passed.
    log.tick(ReplyBound(link::CMD_STATUS));
    EXPECT_EQ(log.counts().unanswered, 0U);
    log.tick(ReplyBound(link::CMD_STATUS) + 1ms);
    EXPECT_EQ(log.counts().unanswered, 1U);
}

TEST(FrameLog, ARequestWithoutAReply) {
    FrameLog log;
    // The next request of the same command goes out first: the first is
    // counted then, not again when its time passes.
    log.sent(0ms, Request(link::CMD_FLASH_MODE));
    log.sent(kFlashModeInWait.tryTime, Request(link::CMD_FLASH_MODE));
    EXPECT_EQ(log.counts().unanswered, 1U);
    log.received(kFlashModeInWait.tryTime + 60ms, Reply(link::CMD_FLASH_MODE));
    EXPECT_EQ(log.frames().newest().sinceRequest, 60ms);
    log.tick(10s);
    EXPECT_EQ(log.counts(), (FrameCounts{2, 1, 0, 1}));

    // Another command's request does not close it; its wait does.
    log.sent(20s, Request(link::CMD_PAGE_WRITE, 0, Bytes(258, 0)));
    log.sent(20s + 50ms, Request(link::CMD_STATUS, 0, Bytes(10, 0)));
    log.received(20s + 60ms, Reply(link::CMD_STATUS, Bytes(186, 0)));
    EXPECT_EQ(log.counts().unanswered, 1U);
    log.tick(20s + kPageWriteWait.bound() + 1ms);
    EXPECT_EQ(log.counts().unanswered, 2U);
    // A late reply is a reply, without a time since its request.
    log.received(22s, Reply(link::CMD_PAGE_WRITE));
    EXPECT_FALSE(log.frames().newest().sinceRequest);
    EXPECT_EQ(log.counts(), (FrameCounts{4, 3, 0, 2}));
}

TEST(FrameLog, BoundedAndCleared) {
    FrameLog log;
    const Bytes status = Request(link::CMD_STATUS, 0, Bytes(10, 0));
    for (std::size_t i = 0; i < kFrameLogCap + 5; ++i) {
        log.sent(LogMillis(static_cast<long long>(i)), status);
    }
    EXPECT_EQ(log.frames().size(), kFrameLogCap);
    EXPECT_EQ(log.logged(), kFrameLogCap + 5);
    log.clear(99s);
    EXPECT_TRUE(log.frames().empty());
    EXPECT_EQ(log.counts(), FrameCounts{});
    EXPECT_EQ(log.start(), 99s);
    // Opened again after a time closed: what went out before is not judged.
    log.sent(100s, status);
    log.forgetOpenRequests();
    log.tick(200s);
    EXPECT_EQ(log.counts().unanswered, 0U);
    log.clear(200s);
    // Less than a header is no frame.
    log.received(99s, Bytes{'w', 'u', 'i'});
    EXPECT_TRUE(log.frames().empty());
}

TEST(FrameLog, NamesFromTheLinkAndCodesOtherwise) {
    EXPECT_EQ(CommandText(link::CMD_PAGE_WRITE), link::CommandName(link::CMD_PAGE_WRITE));
    EXPECT_EQ(CommandText(0x42), "0x42");
    EXPECT_EQ(CountsText({5, 4, 1, 2}), "Запросов: 5  Ответов: 4  Ошибок CRC: 1  Без ответа: 2");
}

}  // namespace
}  // namespace talveno::console
