// SPDX-License-Identifier: MIT
// The device's payload codecs, the WAV export and the fault arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "device_config.h"
#include "faults.h"
#include "flash_memory.h"
#include "frames.h"
#include "request_table.h"
#include "status_report.h"
#include "wav_export.h"

namespace talveno::devsim {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;

// --- Decoders refuse short input with a reason ------------------------------------

TEST(Decoders, RefuseShortPayloadsWithAReason) {
    // The page payload of 257 bytes and the record of 71 bytes are each one byte short of the 258
    // and 72 bytes that decode in the tests below. Only the presence of a reason is checked, never
    // its wording.
    const Bytes nine(9, 0xFF);
    const auto sim = RemoteLevels(nine);
    EXPECT_FALSE(sim.ok());
    EXPECT_FALSE(sim.reason().empty());
    const auto page = DecodePagePayload(Bytes(257, 0));
    EXPECT_FALSE(page.ok());
    EXPECT_FALSE(page.reason().empty());
    const auto record = DecodeConfigRecord(Bytes(71, 0));
    EXPECT_FALSE(record.ok());
    EXPECT_FALSE(record.reason().empty());
}

// The test fixes the checksum bytes' order as well as their sum.
TEST(Decoders, RecordChecksumIsOverBytes0To69LowByteFirst) {
    // The console's start-up record: 0x77, zeros, FF FF 01, then its checksum.
    Bytes record(72, 0);
    record[0] = 0x77;
    record[67] = 0xFF;
    record[68] = 0xFF;
    record[69] = 0x01;
    record[70] = 0x6A;
    record[71] = 0x9D;
    EXPECT_TRUE(DecodeConfigRecord(record).ok());
    // Swapping 0x6A and 0x9D keeps the same two values but reverses their order. Because they
    // differ, the record must now be refused, so a decoder that read the checksum high byte first
    // would fail here.
    std::swap(record[70], record[71]);
    EXPECT_FALSE(DecodeConfigRecord(record).ok());
}

// The payload is 258 bytes: the 256-byte image, then the sector byte, then the page byte. Page 255
// is the largest value one byte can carry.
TEST(Decoders, PagePayloadGivesSectorPageAndImage) {
    Bytes payload(256);
    for (std::size_t i = 0; i < payload.size(); ++i) {
        // Descending values make every image position distinct, so a shifted copy would not
        // compare equal to the front of the payload.
        payload[i] = static_cast<std::uint8_t>(255 - i);
    }
    payload.push_back(14);
    payload.push_back(255);
    const auto page = DecodePagePayload(payload);
    ASSERT_TRUE(page.ok());
    EXPECT_EQ(page->sector, 14);
    EXPECT_EQ(page->page, 255);
    EXPECT_TRUE(std::equal(page->image.begin(), page->image.end(), payload.begin()));
}

// --- WAV export -------------------------------------------------------------------------

struct TrimCase {
    std::string name;
    Bytes image;    // start of a sector; the rest is erased
    Bytes samples;  // expected, little-endian
};

void PrintTo(const TrimCase& row, std::ostream* out) {
    *out << row.name;
}

class StoredSamplesOf : public ::testing::TestWithParam<TrimCase> {};

TEST_P(StoredSamplesOf, SwapsPairsBackAndCutsTheTail) {
    // Padding with 0xFF stands for the erased rest of the sector, which StoredSamples must trim
    // away.
    Bytes sector = GetParam().image;
    sector.resize(kSectorSize, 0xFF);
    EXPECT_EQ(StoredSamples(sector), GetParam().samples);
}

// Trace of LowByteZeroOfTheLastSampleStays: the stored pair 12 00 becomes 00 12 and is kept
// because the pair is not all zero. The following 00 00 pair is padding and is cut, leaving two
// bytes.
INSTANTIATE_TEST_SUITE_P(
    Export, StoredSamplesOf,
    ::testing::Values(
        TrimCase{"ErasedSectorIsEmpty", {}, {}},
        TrimCase{
            "HighByteFirstBecomesLittleEndian", {0x02, 0x01, 0x04, 0x03}, {0x01, 0x02, 0x03, 0x04}},
        TrimCase{"ZeroPaddingIsCut", {0x02, 0x01, 0x00, 0x00, 0x00, 0x00}, {0x01, 0x02}},
        TrimCase{"LowByteZeroOfTheLastSampleStays", {0x12, 0x00, 0x00, 0x00}, {0x00, 0x12}},
        TrimCase{"ZerosInsideStay", {0x00, 0x00, 0x05, 0x06}, {0x00, 0x00, 0x06, 0x05}}),
    [](const auto& info) { return info.param.name; });

TEST(Export, WholeSectorOfDataIsKept) {
    // No byte is 0xFF or zero, so nothing counts as tail and all kSectorSize bytes survive.
    Bytes sector(kSectorSize, 0x11);
    EXPECT_EQ(StoredSamples(sector).size(), kSectorSize);
}

// Four sample bytes give 44 header bytes plus 4, so 48. The RIFF size is 48 − 8 = 40. The header
// describes PCM format 1, one channel, 8000 Hz, a byte rate of 8000 × 2 = 16000, a block align of
// 2 and 16 bits per sample.
TEST(Export, CanonicalHeader) {
    const Bytes samples = {1, 2, 3, 4};
    const Bytes wav = MessageWav(samples);
    ASSERT_EQ(wav.size(), 48U);
    // Reads a little-endian value, as every WAV header field is stored.
    const auto u16 = [&](std::size_t at) { return wav[at] | (wav[at + 1] << 8); };
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(u16(at)) |
               (static_cast<std::uint32_t>(u16(at + 2)) << 16);
    };
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(u32(4), 40U);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16U);
    EXPECT_EQ(u16(20), 1);
    EXPECT_EQ(u16(22), 1);
    EXPECT_EQ(u32(24), 8000U);
    EXPECT_EQ(u32(28), 16000U);
    EXPECT_EQ(u16(32), 2);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    EXPECT_EQ(u32(40), 4U);
    EXPECT_EQ(Bytes(wav.begin() + 44, wav.end()), samples);
}

// --- Fault arithmetic ----------------------------------------------------------------------

struct FaultCase {
    std::string name;
    Faults faults;
    std::uint8_t command;
    std::string dropped;  // per reply: 'd' dropped, 'c' corrupted, '.' whole
};

void PrintTo(const FaultCase& row, std::ostream* out) {
    *out << row.name;
}

class FaultCounts : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultCounts, PickTheRightReplies) {
    const FaultCase& c = GetParam();
    FaultInjector injector(c.faults);
    std::string seen;
    for (std::size_t i = 0; i < c.dropped.size(); ++i) {
        const ReplyPlan plan = injector.onReply(c.command);
        // A plan that both drops and corrupts is shown as 'd', because dropping is checked first.
        seen += plan.drop ? 'd' : plan.corrupt ? 'c' : '.';
    }
    EXPECT_EQ(seen, c.dropped);
}

// Trace of DropEveryThird: replies 3 and 6 are dropped, giving "..d..d". DropReplies with count 5
// drops only the fifth reply of its command. A count of 0 drops every reply of that command, while
// other commands pass untouched.
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultCounts,
    ::testing::Values(FaultCase{"None", {}, 0x20, "......"},
                      FaultCase{"DropEveryThird",
                                testing::MakeFaults([](Faults& f) { f.dropEvery = 3; }), 0x20,
                                "..d..d"},
                      FaultCase{"CorruptEverySecond",
                                testing::MakeFaults([](Faults& f) { f.corruptEvery = 2; }), 0x20,
                                ".c.c.c"},
                      FaultCase{"DropTheFifthPageWrite", DropReplies(0x30, 5), 0x30, "....d..."},
                      FaultCase{"DropEveryFlashMode", DropReplies(0x70, 0), 0x70, "dddd"},
                      FaultCase{"OtherCommandsUntouched", DropReplies(0x70, 0), 0x20, "...."}),
    [](const auto& info) { return info.param.name; });

// The first two requests pass. From the third on, each request is both silent and hung up, which
// gives "..HH".
TEST(FaultCounts, SilenceAndHangUpCountRequests) {
    FaultInjector injector(testing::MakeFaults([](Faults& f) {
        f.silentAfter = 2;
        f.hangUpAfter = 3;
    }));
    std::string seen;
    for (int i = 0; i < 4; ++i) {
        const RequestFate fate = injector.onRequest();
        seen += fate.silent ? (fate.hangUp ? 'H' : 's') : (fate.hangUp ? 'h' : '.');
    }
    EXPECT_EQ(seen, "..HH");
}

// A frame with a payload keeps its command and loses its checksum. A header-only frame, which
// carries no checksum here, gets its command byte inverted instead, and its start byte stays 'w'.
TEST(Faults, CorruptionBreaksTheChecksumOrTheCommand) {
    Bytes withPayload = testing::Request(protocol::CMD_STATUS, 0, Bytes(186, 0x11));
    CorruptReply(withPayload);
    const auto info = link::ParseFrame(withPayload);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->command, protocol::CMD_STATUS);
    EXPECT_FALSE(info->checksumOk);

    Bytes headerOnly = testing::Request(protocol::CMD_PAGE_WRITE);
    CorruptReply(headerOnly);
    EXPECT_EQ(headerOnly[link::kCommandOffset],
              static_cast<std::uint8_t>(~protocol::CMD_PAGE_WRITE));
    EXPECT_EQ(headerOnly[link::kStartOffset], 'w');
}

// Fifty seeds show that noise never contains 'w'. The assembler therefore cannot mistake noise for
// the start of a frame.
TEST(Faults, NoiseNeverHoldsAFrameStart) {
    for (std::uint32_t seed = 0; seed < 50; ++seed) {
        const Bytes noise = NoiseBytes(200, seed);
        ASSERT_EQ(noise.size(), 200U);
        EXPECT_EQ(std::count(noise.begin(), noise.end(), 'w'), 0) << "seed " << seed;
    }
}

TEST(Faults, SplitGivesPiecesThatMakeTheWhole) {
    const Bytes frame = testing::Request(protocol::CMD_STATUS, 0, Bytes(186, 0x22));
    for (const int pieces : {1, 3, 7, 500}) {
        const auto runs = SplitReply(frame, pieces);
        // The frame is 196 bytes long, so asking for 500 pieces yields 196 one-byte runs. Every
        // piece count must still rejoin into the exact frame.
        EXPECT_EQ(runs.size(), static_cast<std::size_t>(std::min<int>(pieces, 196)));
        Bytes joined;
        for (const auto run : runs) {
            EXPECT_FALSE(run.empty());
            joined.insert(joined.end(), run.begin(), run.end());
        }
        EXPECT_EQ(joined, frame);
    }
}

}  // namespace
}  // namespace talveno::devsim
