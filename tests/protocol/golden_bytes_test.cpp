// SPDX-License-Identifier: MIT
// Golden bytes: records, blocks and frames written out by hand, byte by byte,
// checked against the encoders and decoders of the console, the command line
// and the simulated device. They are the independent check of each layout:
// the programs share one codec, so only bytes from outside can catch a
// layout that is wrong for all of them at once.
#include <gtest/gtest.h>

#include <vector>

#include "config_page_model.h"
#include "device.h"
#include "device_config.h"
#include "device_ops.h"
#include "flash_layout.h"
#include "golden_records.h"
#include "link_frame.h"
#include "request_table.h"
#include "status_report.h"
#include "status_view.h"

namespace talveno {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Messages m = 0..14: first sensor m + 1, second 15 - m; sensors s = 0..14:
// enabled when s is even, active at level 0 when s is a multiple of 3;
// thresholds 100 and 200; entry 15 of each table 0; CRC-16/KERMIT 0xDA69.
const Bytes kRecord = {
    0x77,  // tag
    1,    2,    3,    4,    5,    6,    7,    8,
    9,    10,   11,   12,   13,   14,   15,   0,  // first
    15,   14,   13,   12,   11,   10,   9,    8,
    7,    6,    5,    4,    3,    2,    1,    0,  // second
    0x0F, 0,    0x0F, 0,    0x0F, 0,    0x0F, 0,
    0x0F, 0,    0x0F, 0,    0x0F, 0,    0x0F, 0,  // en
    0,    0x0F, 0x0F, 0,    0x0F, 0x0F, 0,    0x0F,
    0x0F, 0,    0x0F, 0x0F, 0,    0x0F, 0x0F, 0,  // act
    100,  200,                                    // thresholds
    0xFF, 0xFF, 0x01,                             // 67..69
    0x69, 0xDA,                                   // CRC
};

protocol::DeviceConfig RecordFields() {
    protocol::DeviceConfig config;
    config.tag = 0x77;
    for (std::size_t m = 0; m < 15; ++m) {
        config.messSensor1[m] = static_cast<std::uint8_t>(m + 1);
        config.messSensor2[m] = static_cast<std::uint8_t>(15 - m);
    }
    for (std::size_t s = 0; s < 15; ++s) {
        config.senseEn[s] = s % 2 == 0 ? 0x0F : 0;
        config.senseAct[s] = s % 3 == 0 ? 0 : 0x0F;
    }
    config.adcThreshold = {100, 200};
    config.filler = {0xFF, 0xFF};
    config.version = 1;
    return config;
}

TEST(GoldenRecord, EncodesAndDecodesByField) {
    const protocol::ConfigRecord record = protocol::EncodeConfig(RecordFields());
    EXPECT_EQ(Bytes(record.begin(), record.end()), kRecord);
    protocol::ConfigRecord golden{};
    std::copy(kRecord.begin(), kRecord.end(), golden.begin());
    EXPECT_EQ(protocol::DecodeConfig(golden), RecordFields());
    EXPECT_TRUE(protocol::RecordCrcValid(golden));
}

TEST(GoldenRecord, ReadsTheSameInEveryProgram) {
    protocol::ConfigRecord golden{};
    std::copy(kRecord.begin(), kRecord.end(), golden.begin());

    // The console's page shows it, and makes the same record of what it shows.
    const console::ConfigPageModel page = console::ConfigToPage(golden);
    EXPECT_EQ(page.messSensor1[0], "1");
    EXPECT_EQ(page.messSensor2[0], "15");
    EXPECT_TRUE(page.senseEn[0]);
    EXPECT_FALSE(page.senseEn[1]);
    EXPECT_TRUE(page.senseAct[0].level0);
    EXPECT_TRUE(page.senseAct[1].level1);
    EXPECT_EQ(page.adcThreshold[1], "200");
    EXPECT_EQ(console::RecordThroughPage(golden), golden);

    // The command line sends it unchanged.
    EXPECT_EQ(cli::RecordToWrite(golden), golden);

    // The device takes it and reads its settings.
    const auto taken = devsim::DecodeConfigRecord(kRecord);
    ASSERT_TRUE(taken.ok()) << taken.reason();
    EXPECT_TRUE(devsim::InputEnabled(*taken, 0));
    EXPECT_FALSE(devsim::InputEnabled(*taken, 1));
    EXPECT_EQ(devsim::ActiveLevel(*taken, 3), 0);
    EXPECT_EQ(devsim::ActiveLevel(*taken, 4), 1);
    EXPECT_EQ(devsim::AnalogThreshold(*taken, 1), 200);
    EXPECT_EQ(devsim::SensorsOfMessage(*taken, 0).first, 0);
    EXPECT_EQ(devsim::SensorsOfMessage(*taken, 0).second, 14);

    Bytes damaged = kRecord;
    damaged[65] = 101;
    EXPECT_FALSE(devsim::DecodeConfigRecord(damaged).ok());
}

// A file's record with tag 0x55, every enable 1, every active level 7 and
// bytes 67..69 zero goes to the device as the console's page sends it: tag
// 0x77, flags 0x0F, FF FF 01, its own CRC (0xAAF7).
TEST(GoldenRecord, AFilesRecordGoesOutAsTheConsoleSendsIt) {
    const protocol::ConfigRecord file = testing_support::OddFileRecord();
    const protocol::ConfigRecord wire = testing_support::OddRecordOnTheWire();
    EXPECT_EQ(cli::RecordToWrite(file), wire);
    EXPECT_EQ(protocol::OutgoingRecord(console::RecordThroughPage(file)), wire);
}

TEST(GoldenStatus, ReadsTheSameInEveryProgram) {
    Bytes block(186, 0);
    block[0] = 1;       // input 0 at 1
    block[13] = 1;      // АД1 above its threshold
    block[32 + 1] = 1;  // input 1 active at level 1
    block[64 + 0] = 1;  // input 0 enabled
    block[96] = 0x34;   // input 0 counted 0x1234 times
    block[97] = 0x12;
    block[96 + 2 * 14] = 0xFF;  // АД2's counter 0xFFFF
    block[97 + 2 * 14] = 0xFF;
    block[178] = 0xAB;  // АД1
    block[179] = 0xCD;  // АД2

    const auto status = protocol::DecodeStatusBlock(block);
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(status->inputs[0].counter, 0x1234);
    EXPECT_EQ(status->analog[1], 0xCD);
    const protocol::StatusBlock encoded = protocol::EncodeStatusBlock(*status);
    EXPECT_EQ(Bytes(encoded.begin(), encoded.end()), block);
    EXPECT_FALSE(protocol::DecodeStatusBlock(Bytes(185, 0)).ok());

    // The console's status page.
    protocol::StatusBlock whole{};
    std::copy(block.begin(), block.end(), whole.begin());
    const console::InputReading input0 = console::ReadInput(whole, 0);
    EXPECT_EQ(input0.state, 1);
    EXPECT_TRUE(input0.enabled);
    EXPECT_EQ(input0.counter, 0x1234);
    EXPECT_EQ(console::ReadInput(whole, 14).counter, -1);
    EXPECT_EQ(console::ReadInput(whole, 1).activeLevel, 1);

    // The command line's JSON.
    const std::string json = cli::StatusJson("/dev/ttyUSB0", console::StatusOf(whole));
    EXPECT_TRUE(json.starts_with("{\"port\":\"/dev/ttyUSB0\",")) << json;
    EXPECT_NE(json.find("\"AD1\":171,\"AD2\":205"), std::string::npos) << json;
    EXPECT_NE(json.find("{\"input\":1,\"state\":1,\"activeLevel\":0,\"counter\":4660"),
              std::string::npos)
        << json;

    // The device lays out the same inputs so.
    devsim::StatusReport report;
    report.states[0] = 1;
    report.states[13] = 1;
    report.counters[0] = 0x1234;
    report.counters[14] = 0xFFFF;
    report.levels.analog = {0xAB, 0xCD};
    protocol::ConfigRecord config{};               // every input disabled, level 0 ...
    config[protocol::kSenseEnOffset + 0] = 0x0F;   // ... but input 0 enabled
    config[protocol::kSenseActOffset + 1] = 0x0F;  // and input 1 active at level 1
    const protocol::StatusBlock fromDevice = devsim::EncodeStatusReport(report, config);
    EXPECT_EQ(Bytes(fromDevice.begin(), fromDevice.end()), block);
}

TEST(GoldenSimulation, ReadsTheSameInEveryProgram) {
    // Toggles 0, 2, 3, 9 and 15 up; АД1 0x12, АД2 0x34. Neither byte reads
    // the same with its bits reversed.
    const Bytes block = {0xB0, 0x41, 0x12, 0x34, 0, 0, 0, 0, 0, 0};

    console::SimulationState sim;
    for (const std::size_t up : {0U, 2U, 3U, 9U, 15U}) {
        sim.simToggles[up] = 1;
    }
    sim.simToggles[16] = 1;  // past the block: not sent
    sim.simFuel = 0x112;     // the low byte goes
    sim.simTemperatura = 0x34;
    const protocol::SimulationBlock fromConsole = console::BuildSimulationBlock(sim);
    EXPECT_EQ(Bytes(fromConsole.begin(), fromConsole.end()), block);

    const auto levels = devsim::RemoteLevels(block);
    ASSERT_TRUE(levels.ok());
    // The thirteen discrete inputs; toggle 15 drives none of them.
    EXPECT_EQ(Bytes(levels->discrete.begin(), levels->discrete.end()),
              (Bytes{1, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(levels->analog[0], 0x12);
    EXPECT_EQ(levels->analog[1], 0x34);
    EXPECT_FALSE(devsim::RemoteLevels(Bytes(9, 0)).ok());
}

// Samples 0x0201 and 0x0403 as a WAV holds them (low byte first), stored high
// byte first, page 0 of sector 5 in its request frame: header, 258 payload
// bytes, CRC 0x85C9.
TEST(GoldenPage, FrameAndDeviceAgree) {
    const Bytes raw = {0x01, 0x02, 0x03, 0x04};
    const auto image = protocol::BuildSectorImage(raw);
    const protocol::PagePayload payload = protocol::EncodePagePayload(*image, 5, 0);

    Bytes frame = {'w', 'u', 'i', 0x30, 0x04, 0x01, 0x00, 0x0A, 0x02, 0x01, 0x04, 0x03};
    frame.resize(8 + 256, 0);
    frame.push_back(5);  // sector
    frame.push_back(0);  // page
    frame.push_back(0xC9);
    frame.push_back(0x85);

    link::TxStaging staging;
    ASSERT_TRUE(link::SendCommand(staging, protocol::CMD_PAGE_WRITE, 0, payload.data(),
                                  static_cast<std::uint16_t>(payload.size())));
    EXPECT_EQ(Bytes(staging.txFrame.begin(), staging.txFrame.begin() + staging.txLength), frame);

    const auto write = protocol::DecodePagePayload(std::span(frame).subspan(8, 258));
    ASSERT_TRUE(write.ok());
    EXPECT_EQ(write->sector, 5);
    EXPECT_EQ(write->image[0], 0x02);
    EXPECT_EQ(write->image[3], 0x03);
    EXPECT_EQ(protocol::SectorSampleBytes(std::span(write->image).first(4)), raw);

    Bytes noSuchSector(frame.begin() + 8, frame.begin() + 8 + 258);
    noSuchSector[256] = 15;
    EXPECT_FALSE(protocol::DecodePagePayload(noSuchSector).ok());
}

}  // namespace
}  // namespace talveno
