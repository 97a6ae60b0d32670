// SPDX-License-Identifier: MIT
// The exchange log without a window: frames in and out, the counts, the rule
// for a request without a reply, and the saved lines, on times given by the
// test.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "device_wait.h"
#include "frame_log.h"
#include "link_frame.h"
#include "request_table.h"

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
    log.sent(1000ms, Request(protocol::CMD_SECTOR_ERASE, 3));
    log.received(1312ms, Reply(protocol::CMD_SECTOR_ERASE));
    ASSERT_EQ(log.frames().size(), 2U);
    const LoggedFrame& out = log.frames()[0];
    EXPECT_EQ(out.direction, FrameDirection::Out);
    EXPECT_EQ(out.command, protocol::CMD_SECTOR_ERASE);
    EXPECT_EQ(out.argument, 3);
    EXPECT_EQ(out.size, link::kHeaderSize);
    EXPECT_FALSE(out.sinceRequest);
    const LoggedFrame& in = log.frames()[1];
    EXPECT_EQ(in.direction, FrameDirection::In);
    EXPECT_EQ(in.sinceRequest, 312ms);
    EXPECT_EQ(log.counts(), (FrameCounts{1, 1, 0, 0}));
    EXPECT_EQ(
        LogLine(out, log.start()),
        "      0.000  ->  стирание сектора     длина    8  арг.   3  77 75 69 88 00 00 03 0A");
    EXPECT_EQ(
        LogLine(in, log.start()),
        "      0.312  <-  стирание сектора     длина    8  арг.   0  77 75 69 88 00 00 00 0A  "
        "+312 мс");
}

TEST(FrameLog, ABadChecksumIsCountedAndAnswersNothing) {
    FrameLog log;
    Bytes reply = Reply(protocol::CMD_STATUS, Bytes(186, 5));
    reply.back() ^= 0xFF;
    log.sent(0ms, Request(protocol::CMD_STATUS, 0, Bytes(10, 0)));
    log.received(20ms, reply);
    EXPECT_EQ(log.counts(), (FrameCounts{1, 0, 1, 0}));
    EXPECT_FALSE(log.frames().newest().checksumOk);
    EXPECT_FALSE(log.frames().newest().sinceRequest);
    EXPECT_EQ(HeadText(log.frames().newest()),
              "77 75 69 20 BC 00 00 0A 05 05 05 05 05 05 05 05 ...");
    EXPECT_TRUE(LogLine(log.frames().newest(), log.start()).ends_with("  ошибка CRC"));
    // Its request stays open and is counted once its wait has passed.
    log.tick(ReplyBound(protocol::CMD_STATUS));
    EXPECT_EQ(log.counts().unanswered, 0U);
    log.tick(ReplyBound(protocol::CMD_STATUS) + 1ms);
    EXPECT_EQ(log.counts().unanswered, 1U);
}

TEST(FrameLog, ARequestWithoutAReply) {
    FrameLog log;
    // A flash-mode request is judged by one try: the console sends the next
    // try after it, and the reply to the first may still come.
    log.sent(0ms, Request(protocol::CMD_FLASH_MODE));
    log.tick(kFlashModeInWait.tryTime);
    EXPECT_EQ(log.counts().unanswered, 0U);
    log.tick(kFlashModeInWait.tryTime + 1ms);
    EXPECT_EQ(log.counts().unanswered, 1U);
    log.sent(kFlashModeInWait.tryTime + 5ms, Request(protocol::CMD_FLASH_MODE));
    log.received(kFlashModeInWait.tryTime + 65ms, Reply(protocol::CMD_FLASH_MODE));
    EXPECT_EQ(log.frames().newest().sinceRequest, 60ms);
    log.tick(10s);
    EXPECT_EQ(log.counts(), (FrameCounts{2, 1, 0, 1}));

    // Another command's request does not close it; its wait does.
    log.sent(20s, Request(protocol::CMD_PAGE_WRITE, 0, Bytes(258, 0)));
    log.sent(20s + 50ms, Request(protocol::CMD_STATUS, 0, Bytes(10, 0)));
    log.received(20s + 60ms, Reply(protocol::CMD_STATUS, Bytes(186, 0)));
    EXPECT_EQ(log.counts().unanswered, 1U);
    log.tick(20s + kPageWriteWait.bound() + 1ms);
    EXPECT_EQ(log.counts().unanswered, 2U);
    // A late reply is a reply, without a time since its request.
    log.received(22s, Reply(protocol::CMD_PAGE_WRITE));
    EXPECT_FALSE(log.frames().newest().sinceRequest);
    EXPECT_EQ(log.counts(), (FrameCounts{4, 3, 0, 2}));
}

// A slow device: polls every 300 ms, each answered up to 1.47 s later, all
// within the status wait. Each reply is its own request's, none is without
// one, and the times shown are the true ones.
TEST(FrameLog, ASlowDevicesRepliesPairWithTheirOwnRequests) {
    FrameLog log;
    const Bytes status = Request(protocol::CMD_STATUS, 0, Bytes(10, 0));
    const Bytes reply = Reply(protocol::CMD_STATUS, Bytes(186, 0));
    const LogMillis delays[] = {1470ms, 50ms, 900ms, 1300ms, 200ms, 700ms};
    const LogMillis period = 300ms;
    std::vector<std::pair<LogMillis, bool>> events;  // (time, is a reply)
    // The device answers in order: a reply waits for the one before it.
    LogMillis lastReply{0};
    std::vector<LogMillis> trueTimes;
    for (std::size_t i = 0; i < std::size(delays); ++i) {
        const LogMillis sent = period * static_cast<long long>(i);
        const LogMillis answered = std::max(sent + delays[i], lastReply + 1ms);
        lastReply = answered;
        trueTimes.push_back(answered - sent);
        events.push_back({sent, false});
        events.push_back({answered, true});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<LogMillis> shown;
    for (const auto& [at, isReply] : events) {
        if (isReply) {
            log.received(at, reply);
            ASSERT_TRUE(log.frames().newest().sinceRequest);
            shown.push_back(*log.frames().newest().sinceRequest);
        } else {
            log.sent(at, status);
        }
    }
    log.tick(100s);
    EXPECT_EQ(shown, trueTimes);
    EXPECT_EQ(log.counts(), (FrameCounts{6, 6, 0, 0}));

    // Past its wait a request is without a reply, and the reply that comes
    // after is not taken for the next request's.
    log.sent(200s, status);
    log.sent(200s + ReplyBound(protocol::CMD_STATUS) - 100ms, status);
    log.received(200s + ReplyBound(protocol::CMD_STATUS) + 50ms, reply);
    EXPECT_EQ(log.counts().unanswered, 1U);
    EXPECT_EQ(log.frames().newest().sinceRequest, 150ms);
}

// A damaged reply is its request's: the good reply after it belongs to the
// next request, and the damaged one's request is counted once its wait passed.
TEST(FrameLog, ADamagedReplyIsPassedOverByTheNextOne) {
    FrameLog log;
    const Bytes status = Request(protocol::CMD_STATUS, 0, Bytes(10, 0));
    Bytes damaged = Reply(protocol::CMD_STATUS, Bytes(186, 1));
    damaged.back() ^= 0x55;
    log.sent(0ms, status);
    log.sent(300ms, status);
    log.received(400ms, damaged);
    log.received(500ms, Reply(protocol::CMD_STATUS, Bytes(186, 1)));
    EXPECT_EQ(log.frames().newest().sinceRequest, 200ms);
    log.tick(ReplyBound(protocol::CMD_STATUS));
    EXPECT_EQ(log.counts(), (FrameCounts{2, 1, 1, 0}));
    log.tick(ReplyBound(protocol::CMD_STATUS) + 1ms);
    EXPECT_EQ(log.counts(), (FrameCounts{2, 1, 1, 1}));
}

TEST(FrameLog, BoundedAndCleared) {
    FrameLog log;
    const Bytes status = Request(protocol::CMD_STATUS, 0, Bytes(10, 0));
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

// Every command the link knows has its Russian name, and no name is the
// link's English one; unknown codes are shown as codes.
TEST(FrameLog, RussianNamesForEveryCommandAndCodesOtherwise) {
    for (int code = 0; code < 256; ++code) {
        const auto command = static_cast<std::uint8_t>(code);
        const std::string text = CommandText(command);
        if (protocol::CommandName(command).empty()) {
            EXPECT_EQ(text.substr(0, 2), "0x") << code;
        } else {
            EXPECT_NE(text, protocol::CommandName(command));
            EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](char c) {
                return (c & 0x80) != 0;
            })) << text;
        }
    }
    EXPECT_EQ(CommandText(0x42), "0x42");
    EXPECT_EQ(CountsText({5, 4, 1, 2}), "Запросов: 5  Ответов: 4  Ошибок CRC: 1  Без ответа: 2");
}

}  // namespace
}  // namespace talveno::console
