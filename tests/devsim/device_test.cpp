// SPDX-License-Identifier: MIT
// The device model alone: one request frame in, its reply (or none) out.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "device.h"
#include "device_config.h"
#include "frame_assembler.h"
#include "frames.h"
#include "input_bank.h"
#include "request_table.h"
#include "status_report.h"

namespace talveno::devsim {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;
using testing::PagePayload;
using testing::PayloadOf;
using testing::Request;
using testing::SimulationBlock;

// Outcome and reason are dropped here, and an empty result means the device sent nothing.
Bytes ReplyTo(Device& device, const Bytes& request) {
    return device.handle(request).reply;
}

// Flash mode toggles on each request. Calling this on a device that is already in flash mode would
// turn the mode off, and the second ASSERT would then stop the helper.
void EnterFlashMode(Device& device) {
    ASSERT_FALSE(ReplyTo(device, Request(protocol::CMD_FLASH_MODE)).empty());
    ASSERT_TRUE(device.flashMode());
}

// Flips bit 0 of the last byte, which for a frame with a payload lies in its trailing checksum.
Bytes WithBadChecksum(Bytes frame) {
    frame.back() ^= 0x01;
    return frame;
}

// Re-sealing with StoreRecordCrc after the edit keeps the record decodable. Without it, a config
// write of this record would be refused as BadRecord.
ConfigRecord RecordWith(std::size_t offset, std::uint8_t value) {
    ConfigRecord record = DefaultConfigRecord();
    record[offset] = value;
    StoreRecordCrc(record);
    return record;
}

// --- Each request and what the device answers -------------------------------

struct CommandCase {
    std::string name;
    // When set, the device is toggled into flash mode before the request, as the erase and page
    // write cases need.
    bool inFlashMode;
    Bytes request;
    bool answered;
    RequestOutcome outcome;
    std::size_t replyPayload;  // payload bytes of the reply (checksum not counted)
};

void PrintTo(const CommandCase& row, std::ostream* out) {
    *out << row.name;
}

class DeviceCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(DeviceCommand, AnswersAsTheDeviceDoes) {
    const CommandCase& c = GetParam();
    Device device;
    if (c.inFlashMode) {
        EnterFlashMode(device);
    }
    // The outcome is checked before the reply, so a refused request still has to report the right
    // reason.
    const Handled handled = device.handle(c.request);
    EXPECT_EQ(handled.outcome, c.outcome);
    ASSERT_EQ(!handled.reply.empty(), c.answered) << handled.reason;
    if (!c.answered) {
        return;
    }
    // The reply repeats the request's command, but its argument is 0 even when the request carried
    // one, as the erase of sector 14 does.
    const auto info = link::ParseFrame(handled.reply);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->command, c.request[link::kCommandOffset]);
    EXPECT_EQ(info->argument, 0);
    EXPECT_TRUE(info->checksumOk);
    EXPECT_EQ(info->payload.size(), c.replyPayload);
    // A checksum is appended only when there is a payload. A config write reply, for example, is
    // kHeaderSize bytes and nothing more.
    EXPECT_EQ(handled.reply.size(),
              link::kHeaderSize + c.replyPayload + (c.replyPayload > 0 ? link::kCrcSize : 0));
}

const Bytes kPage(256, 0x5A);
const ConfigRecord kGoodRecord = RecordWith(kAdcThresholdOffset, 77);
ConfigRecord BadRecord() {
    // Inverting the stored checksum byte leaves the record's contents intact, so the only fault is
    // the checksum.
    ConfigRecord r = kGoodRecord;
    r[kRecordCrcOffset] ^= 0xFF;
    return r;
}
const ConfigRecord kBadRecord = BadRecord();
// Sixty bytes is fewer than a full record, and the device refuses it as BadRecord, not BadPayload.
const Bytes kShortRecord(kGoodRecord.begin(), kGoodRecord.begin() + 60);

// A status request with no simulation block still gets a full block back. Sector 14 is accepted
// while 15 is BadPayload. A page write carrying the bare 256-byte image, without its sector and
// page bytes, is BadPayload. A hand-built frame with length field 1 is refused as BadChecksum.
INSTANTIATE_TEST_SUITE_P(
    Requests, DeviceCommand,
    ::testing::Values(
        CommandCase{"StatusGivesStatusBlock", false,
                    Request(protocol::CMD_STATUS, 0, SimulationBlock(0, 0, 0, 0)), true,
                    RequestOutcome::Answered, kStatusBlockSize},
        CommandCase{"StatusWithoutBlock", false, Request(protocol::CMD_STATUS), true,
                    RequestOutcome::Answered, kStatusBlockSize},
        CommandCase{"ConfigReadGivesRecord", false, Request(protocol::CMD_CONFIG_READ), true,
                    RequestOutcome::Answered, kConfigRecordSize},
        CommandCase{"ConfigWrite", false, Request(protocol::CMD_CONFIG_WRITE, 0, kGoodRecord), true,
                    RequestOutcome::Answered, 0},
        CommandCase{"ConfigWriteBadRecordCrc", false,
                    Request(protocol::CMD_CONFIG_WRITE, 0, kBadRecord), false,
                    RequestOutcome::BadRecord, 0},
        CommandCase{"ConfigWriteShortRecord", false,
                    Request(protocol::CMD_CONFIG_WRITE, 0, kShortRecord), false,
                    RequestOutcome::BadRecord, 0},
        CommandCase{"FlashMode", false, Request(protocol::CMD_FLASH_MODE), true,
                    RequestOutcome::Answered, 0},
        CommandCase{"RemoteMode", false, Request(protocol::CMD_REMOTE_MODE), true,
                    RequestOutcome::Answered, 0},
        CommandCase{"EraseInFlashMode", true, Request(protocol::CMD_SECTOR_ERASE, 14), true,
                    RequestOutcome::Answered, 0},
        CommandCase{"EraseOutsideFlashMode", false, Request(protocol::CMD_SECTOR_ERASE, 3), false,
                    RequestOutcome::NotInFlashMode, 0},
        CommandCase{"EraseOfNoSector", true, Request(protocol::CMD_SECTOR_ERASE, 15), false,
                    RequestOutcome::BadPayload, 0},
        CommandCase{"PageWriteInFlashMode", true,
                    Request(protocol::CMD_PAGE_WRITE, 0, PagePayload(kPage, 14, 255)), true,
                    RequestOutcome::Answered, 0},
        CommandCase{"PageWriteOutsideFlashMode", false,
                    Request(protocol::CMD_PAGE_WRITE, 0, PagePayload(kPage, 0, 0)), false,
                    RequestOutcome::NotInFlashMode, 0},
        CommandCase{"PageWriteToNoSector", true,
                    Request(protocol::CMD_PAGE_WRITE, 0, PagePayload(kPage, 15, 0)), false,
                    RequestOutcome::BadPayload, 0},
        CommandCase{"PageWriteShortPayload", true, Request(protocol::CMD_PAGE_WRITE, 0, kPage),
                    false, RequestOutcome::BadPayload, 0},
        CommandCase{"UnknownCommand", false, Request(0x42), false, RequestOutcome::UnknownCommand,
                    0},
        CommandCase{"CommandZero", false, Request(0x00), false, RequestOutcome::UnknownCommand, 0},
        CommandCase{"WrongFrameChecksum", false,
                    WithBadChecksum(Request(protocol::CMD_STATUS, 0, SimulationBlock(0, 0, 0, 0))),
                    false, RequestOutcome::BadChecksum, 0},
        CommandCase{"LengthFieldOne", false, Bytes{'w', 'u', 'i', 0x20, 1, 0, 0, 0x0A, 0}, false,
                    RequestOutcome::BadChecksum, 0}),
    [](const auto& info) { return info.param.name; });

// --- Modes -------------------------------------------------------------------

TEST(Device, FlashAndRemoteModeToggleOnEachRequest) {
    // The two modes toggle independently. Flash mode, left on by the third toggle, stays on
    // through both remote-mode toggles.
    Device device;
    EXPECT_FALSE(device.flashMode());
    EXPECT_FALSE(device.remoteMode());
    for (const bool expected : {true, false, true}) {
        EXPECT_FALSE(ReplyTo(device, Request(protocol::CMD_FLASH_MODE)).empty());
        EXPECT_EQ(device.flashMode(), expected);
        EXPECT_FALSE(device.remoteMode());
    }
    for (const bool expected : {true, false}) {
        EXPECT_FALSE(ReplyTo(device, Request(protocol::CMD_REMOTE_MODE)).empty());
        EXPECT_EQ(device.remoteMode(), expected);
        EXPECT_TRUE(device.flashMode());
    }
}

// --- FLASH ---------------------------------------------------------------------

TEST(Device, PageWriteLandsInItsSectorAndPage) {
    Device device;
    EnterFlashMode(device);
    // The sector is erased first so that the check below sees only this page's bytes.
    ASSERT_FALSE(ReplyTo(device, Request(protocol::CMD_SECTOR_ERASE, 9)).empty());
    Bytes image(256);
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i);
    }
    ASSERT_FALSE(
        ReplyTo(device, Request(protocol::CMD_PAGE_WRITE, 0, PagePayload(image, 9, 200))).empty());

    const auto sector = device.flash().sector(9);
    ASSERT_EQ(sector.size(), kSectorSize);
    // Page 200 starts at 200 × 256 = 51200. The bytes before it, and those from 201 × 256 = 51456
    // on, must stay 0xFF.
    EXPECT_TRUE(std::equal(image.begin(), image.end(), sector.begin() + 200 * 256));
    // Everything else of the sector, and every other sector, is still erased.
    EXPECT_TRUE(std::all_of(sector.begin(), sector.begin() + 200 * 256,
                            [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_TRUE(std::all_of(sector.begin() + 201 * 256, sector.end(),
                            [](std::uint8_t b) { return b == 0xFF; }));
    for (int s = 0; s < kSectorCount; ++s) {
        if (s != 9) {
            const auto other = device.flash().sector(s);
            EXPECT_TRUE(
                std::all_of(other.begin(), other.end(), [](std::uint8_t b) { return b == 0xFF; }))
                << "sector " << s;
        }
    }
}

TEST(Device, PageWriteWithoutEraseOnlyClearsBits) {
    Device device;
    EnterFlashMode(device);
    ASSERT_FALSE(
        ReplyTo(device, Request(protocol::CMD_PAGE_WRITE, 0, PagePayload(Bytes(256, 0xF0), 2, 0)))
            .empty());
    ASSERT_FALSE(
        ReplyTo(device, Request(protocol::CMD_PAGE_WRITE, 0, PagePayload(Bytes(256, 0x3C), 2, 0)))
            .empty());
    // Programming can only clear bits, so 0xF0 written over by 0x3C leaves 0xF0 & 0x3C = 0x30.
    EXPECT_EQ(device.flash().sector(2)[0], 0x30);
    EXPECT_EQ(device.flash().sector(2)[255], 0x30);

    // Erasing restores 0xFF, after which 0x3C lands unchanged.
    ASSERT_FALSE(ReplyTo(device, Request(protocol::CMD_SECTOR_ERASE, 2)).empty());
    EXPECT_EQ(device.flash().sector(2)[0], 0xFF);
    ASSERT_FALSE(
        ReplyTo(device, Request(protocol::CMD_PAGE_WRITE, 0, PagePayload(Bytes(256, 0x3C), 2, 0)))
            .empty());
    EXPECT_EQ(device.flash().sector(2)[0], 0x3C);
}

TEST(Device, WorkingTimesOfEraseAndPageProgram) {
    DeviceTiming timing;
    timing.sectorErase = 450ms;
    Device device(timing);
    EnterFlashMode(device);
    // The erase time comes from DeviceTiming. The page program takes 1 ms, and a config read takes
    // no working time.
    EXPECT_EQ(device.handle(Request(protocol::CMD_SECTOR_ERASE, 0)).workTime, 450ms);
    EXPECT_EQ(
        device.handle(Request(protocol::CMD_PAGE_WRITE, 0, PagePayload(kPage, 0, 0))).workTime,
        1ms);
    EXPECT_EQ(device.handle(Request(protocol::CMD_CONFIG_READ)).workTime, 0ms);
}

// --- Configuration ---------------------------------------------------------------

TEST(Device, DefaultConfigurationIsASealedRecord) {
    Device device;
    const ConfigRecord& record = device.config();
    EXPECT_EQ(record[kRecordTagOffset], 0x77);
    EXPECT_TRUE(DecodeConfigRecord(record).ok());
    EXPECT_EQ(record[kAdcThresholdOffset], 128);
    EXPECT_EQ(record[kAdcThresholdOffset + 1], 128);
    // The same trailing bytes appear in the start-up record used by the checksum test.
    EXPECT_EQ((Bytes{record[67], record[68], record[69]}), (Bytes{0xFF, 0xFF, 0x01}));
    for (int m = 0; m < kMessageCount; ++m) {
        const auto sensors = SensorsOfMessage(record, m);
        EXPECT_EQ(sensors.first, m);
        EXPECT_EQ(sensors.second, m);
        EXPECT_TRUE(InputEnabled(record, m));
        EXPECT_EQ(ActiveLevel(record, m), 1);
    }
}

TEST(Device, ConfigWriteReplacesTheRecordAndABadOneIsRefused) {
    Device device;
    ASSERT_FALSE(ReplyTo(device, Request(protocol::CMD_CONFIG_WRITE, 0, kGoodRecord)).empty());
    EXPECT_EQ(device.config(), kGoodRecord);
    EXPECT_EQ(PayloadOf(ReplyTo(device, Request(protocol::CMD_CONFIG_READ))),
              Bytes(kGoodRecord.begin(), kGoodRecord.end()));

    EXPECT_TRUE(ReplyTo(device, Request(protocol::CMD_CONFIG_WRITE, 0, kBadRecord)).empty());
    EXPECT_EQ(device.config(), kGoodRecord);
}

// --- Status and inputs ---------------------------------------------------------------

TEST(Device, StatusBlockCarriesStatesLevelsEnablesCountersAndReadings) {
    Device device;
    ConfigRecord record = DefaultConfigRecord();
    // The edits are sealed and installed before remote mode is entered, so the status request
    // drives the inputs against this record.
    record[kSenseActOffset + 1] = 0;    // input 1 active at level 0
    record[kSenseActOffset + 2] = 7;    // any nonzero value is level 1
    record[kSenseEnOffset + 3] = 0;     // input 3 disabled
    record[kAdcThresholdOffset] = 100;  // АД1 active above 100
    record[kAdcThresholdOffset + 1] = 200;
    StoreRecordCrc(record);
    device.setConfig(record);
    ASSERT_FALSE(ReplyTo(device, Request(protocol::CMD_REMOTE_MODE)).empty());

    // Inputs 0 and 2 high, АД1 at 150 (above), АД2 at 50 (below).
    const Bytes reply =
        ReplyTo(device, Request(protocol::CMD_STATUS, 0, SimulationBlock(0xA0, 0x00, 150, 50)));
    const Bytes block = PayloadOf(reply);
    ASSERT_EQ(block.size(), kStatusBlockSize);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[1], 0);
    EXPECT_EQ(block[2], 1);
    EXPECT_EQ(block[13], 1);  // АД1 above its threshold
    EXPECT_EQ(block[14], 0);
    EXPECT_EQ(block[32 + 1], 0);
    // A stored active level of 7 comes back as 1.
    EXPECT_EQ(block[32 + 2], 1);
    EXPECT_EQ(block[64 + 3], 0);
    EXPECT_EQ(block[64 + 4], 1);
    EXPECT_EQ(block[178], 150);
    EXPECT_EQ(block[179], 50);
    // Inputs 0 and 2 and АД1 became active (1 at level 0 is active too: it
    // rests at 0 from power-up, which is no activation of its own).
    EXPECT_EQ((Bytes{block[96], block[97]}), (Bytes{1, 0}));
    EXPECT_EQ((Bytes{block[98], block[99]}), (Bytes{0, 0}));
    EXPECT_EQ((Bytes{block[100], block[101]}), (Bytes{1, 0}));
    // The first analog input is position 13, as block[13] shows, so its two-byte counter starts at
    // 96 + 2 × 13 = 122.
    EXPECT_EQ((Bytes{block[96 + 26], block[97 + 26]}), (Bytes{1, 0}));
    // Bytes the layout does not name are zero.
    for (const std::size_t at : {15U, 31U, 47U, 63U, 79U, 95U, 126U, 177U, 180U, 185U}) {
        EXPECT_EQ(block[at], 0) << "byte " << at;
    }
}

struct SimulationCase {
    std::string name;
    std::uint8_t byte0;
    std::uint8_t byte1;
    std::vector<int> high;  // discrete inputs expected at 1
};

void PrintTo(const SimulationCase& row, std::ostream* out) {
    *out << row.name;
}

class SimulationBits : public ::testing::TestWithParam<SimulationCase> {};

TEST_P(SimulationBits, DriveTheDiscreteInputsInRemoteMode) {
    const SimulationCase& c = GetParam();
    Device device;
    ASSERT_FALSE(ReplyTo(device, Request(protocol::CMD_REMOTE_MODE)).empty());
    const Bytes block = PayloadOf(
        ReplyTo(device, Request(protocol::CMD_STATUS, 0, SimulationBlock(c.byte0, c.byte1, 0, 0))));
    ASSERT_EQ(block.size(), kStatusBlockSize);
    // Only discrete positions are checked, so bits that map to no discrete input must leave every
    // position at 0.
    for (int i = 0; i < kDiscreteInputCount; ++i) {
        const bool high = std::find(c.high.begin(), c.high.end(), i) != c.high.end();
        EXPECT_EQ(block[static_cast<std::size_t>(i)], high ? 1 : 0) << "input " << i;
    }
}

// Input i is bit 7 − (i % 8) of byte i / 8. Trace of Mixed: 0x41 gives inputs 1 and 7, and 0x90
// gives inputs 8 and 11.
INSTANTIATE_TEST_SUITE_P(Remote, SimulationBits,
                         ::testing::Values(SimulationCase{"Input0IsBit7OfByte0", 0x80, 0x00, {0}},
                                           SimulationCase{"Input7IsBit0OfByte0", 0x01, 0x00, {7}},
                                           SimulationCase{"Input8IsBit7OfByte1", 0x00, 0x80, {8}},
                                           SimulationCase{"Input12IsBit3OfByte1", 0x00, 0x08, {12}},
                                           SimulationCase{
                                               "AnalogAndSpareBitsIgnored", 0x00, 0x07, {}},
                                           SimulationCase{"Mixed", 0x41, 0x90, {1, 7, 8, 11}}),
                         [](const auto& info) { return info.param.name; });

TEST(Device, CountsActivationsAndPlaysTheMessageOfTwoActiveSensors) {
    Device device;
    ConfigRecord record = DefaultConfigRecord();
    record[kMessSensor1Offset + 4] = 2;  // message 4: sensors #2 and #6 (inputs 1 and 5)
    record[kMessSensor2Offset + 4] = 6;
    record[kMessSensor1Offset + 1] = 0;  // message 1: no sensor, never plays
    record[kSenseEnOffset + 9] = 0;      // input 9 disabled: never counts
    StoreRecordCrc(record);
    device.setConfig(record);
    ASSERT_FALSE(ReplyTo(device, Request(protocol::CMD_REMOTE_MODE)).empty());
    const auto drive = [&](std::uint8_t byte0, std::uint8_t byte1) {
        (void)ReplyTo(device,
                      Request(protocol::CMD_STATUS, 0, SimulationBlock(byte0, byte1, 0, 0)));
    };

    // Message 4 needs both of its sensors, so input 1 alone starts nothing.
    drive(0x40, 0x00);  // input 1 only
    EXPECT_TRUE(device.takeStartedMessages().empty());
    // 0x44 sets bits 6 and 2 of byte 0, which are inputs 1 and 5. 0x40 in byte 1 is input 9, which
    // is disabled and so neither counts nor starts anything.
    drive(0x44, 0x40);                                                  // inputs 1, 5 and 9
    EXPECT_EQ(device.takeStartedMessages(), (std::vector<int>{4, 5}));  // 4; 5 is input 5 alone
    drive(0x44, 0x40);  // unchanged: nothing counts again
    EXPECT_TRUE(device.takeStartedMessages().empty());
    // Dropping every input to 0 re-arms the edges, so the next 0x44 is a second activation for
    // inputs 1 and 5.
    drive(0x00, 0x00);
    drive(0x44, 0x00);
    EXPECT_EQ(device.takeStartedMessages(), (std::vector<int>{4, 5}));

    // Each counter holds the number of rising edges: 2 for inputs 1 and 5, and 0 for disabled
    // input 9 and for input 0, which never went high.
    const auto& counters = device.inputs().counters();
    EXPECT_EQ(counters[1], 2);
    EXPECT_EQ(counters[5], 2);
    EXPECT_EQ(counters[9], 0);
    EXPECT_EQ(counters[0], 0);
    EXPECT_EQ(device.inputs().plays()[4], 2);
    EXPECT_EQ(device.inputs().plays()[1], 0);
}

TEST(InputBank, CountersWrapAtSixteenBits) {
    const ConfigRecord record = DefaultConfigRecord();
    InputBank bank(record);
    InputLevels high;
    high.discrete[0] = 1;
    // 65537 rising edges pass through a 16-bit counter that wraps at 65536, leaving 1. The counter
    // is encoded low byte first at 96 and 97.
    for (int i = 0; i < 65537; ++i) {
        (void)bank.update(high, record);
        (void)bank.update(InputLevels{}, record);
    }
    EXPECT_EQ(bank.counters()[0], 1);
    const StatusBlock block = EncodeStatusReport(bank.report(record), record);
    EXPECT_EQ((Bytes{block[96], block[97]}), (Bytes{1, 0}));
}

TEST(Device, InputsDriftOnTheirOwnButHoldStillInRemoteMode) {
    Device device;
    const InputLevels start = device.inputs().levels();
    // Outside remote mode, ten seconds of advance must change both analog and discrete levels.
    device.advance(10s);
    const InputLevels drifted = device.inputs().levels();
    EXPECT_NE(drifted.analog, start.analog);
    EXPECT_NE(drifted.discrete, start.discrete);

    ASSERT_FALSE(ReplyTo(device, Request(protocol::CMD_REMOTE_MODE)).empty());
    // In remote mode only status requests set the levels, so advancing time leaves them exactly
    // where they were.
    device.advance(10s);
    EXPECT_EQ(device.inputs().levels(), drifted);
}

TEST(Device, GarbageAndOversizedHeadersNeverCrashIt) {
    Device device;
    link::FrameAssembler assembler;
    Bytes line;
    std::uint32_t state = 12345;
    for (int i = 0; i < 20000; ++i) {
        // A fixed-seed linear congruential step makes the garbage the same on every run.
        state = state * 1103515245U + 12345U;
        line.push_back(static_cast<std::uint8_t>(state >> 16));
        // Every 997 bytes a header announcing a length of 0xFFFF is inserted into the stream.
        if (i % 997 == 0) {
            // A header that announces far more than a frame may hold.
            line.insert(line.end(), {'w', 'u', 'i', 0x20, 0xFF, 0xFF, 0, 0x0A});
        }
    }
    // After a pause the console's next request must still be understood.
    const Bytes request = Request(protocol::CMD_CONFIG_READ);
    int frames = 0;
    for (const std::uint8_t byte : line) {
        if (assembler.feed(byte)) {
            ++frames;
            (void)device.handle(assembler.frame());
        }
    }
    // Clears any half-read frame left by the garbage, so the clean request below is assembled from
    // its first byte.
    assembler.dropPartial();
    Bytes reply;
    for (const std::uint8_t byte : request) {
        if (assembler.feed(byte)) {
            reply = device.handle(assembler.frame()).reply;
        }
    }
    // The garbage must actually have produced frames for the device to handle, or the test would
    // prove nothing about surviving them.
    EXPECT_GT(frames, 0);
    EXPECT_EQ(PayloadOf(reply).size(), kConfigRecordSize);
}

}  // namespace
}  // namespace talveno::devsim
