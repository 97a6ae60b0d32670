// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "scratch_folder.h"
#include "wav_files.h"
#include "wav_message.h"

namespace talveno::console {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::WavBytes;
using testing_support::WavFields;

WavVerdict Judge(const Bytes& file) {
    WavHeader header;
    const WavVerdict read = ReadWavHeader(file, header);
    return read == WavVerdict::Accepted ? JudgeWavHeader(header) : read;
}

struct HeaderCase {
    const char* name;
    WavFields fields;
    WavVerdict verdict;
};

class WavHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(WavHeaders, JudgedByFourFields) {
    EXPECT_EQ(Judge(WavBytes({}, GetParam().fields)), GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Console, WavHeaders,
    ::testing::Values(
        HeaderCase{"Canonical", {}, WavVerdict::Accepted},
        HeaderCase{"Largest", {1, 8000, 16, 65532}, WavVerdict::Accepted},
        HeaderCase{"OneByteTooMany", {1, 8000, 16, 65533}, WavVerdict::TooLong},
        HeaderCase{"Stereo", {2, 8000, 16, 100}, WavVerdict::NotMono},
        HeaderCase{"EightBit", {1, 8000, 8, 100}, WavVerdict::NotSixteenBit},
        HeaderCase{"TwentyFourBit", {1, 8000, 24, 100}, WavVerdict::NotSixteenBit},
        HeaderCase{"ThirtyTwoBit", {1, 8000, 32, 100}, WavVerdict::NotSixteenBit},
        HeaderCase{"SixteenKilohertz", {1, 16000, 16, 100}, WavVerdict::NotEightKilohertz},
        HeaderCase{"FourKilohertz", {1, 4000, 16, 100}, WavVerdict::NotEightKilohertz},
        // 73536 is 0x11F40: its low 16 bits read 8000.
        HeaderCase{"HighBytesOfTheRateCount", {1, 73536, 16, 100}, WavVerdict::NotEightKilohertz}),
    [](const auto& info) { return std::string(info.param.name); });

// Besides the four fields only the chunk layout counts: the RIFF size, the
// audio format code, the byte rate and the block alignment are not examined.
TEST(WavHeader, OnlyTheFourFieldsAndTheChunksCount) {
    Bytes file = WavBytes(Bytes(10, 0));
    for (const std::size_t i : {4, 5, 6, 7, 20, 21, 28, 29, 30, 31, 32, 33}) {
        file[i] = 0xA5;
    }
    EXPECT_EQ(Judge(file), WavVerdict::Accepted);
    EXPECT_EQ(Judge(Bytes(file.begin(), file.begin() + 43)), WavVerdict::NoDataChunk);
    EXPECT_EQ(Judge(Bytes(file.begin(), file.begin() + 11)), WavVerdict::NotRiff);
}

// Files laid out chunk by chunk, as editors write them.
Bytes Chunk(const char (&id)[5], const Bytes& body, std::int64_t size = -1) {
    Bytes b(id, id + 4);
    const auto n =
        static_cast<std::uint32_t>(size >= 0 ? size : static_cast<std::int64_t>(body.size()));
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    }
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) {
        b.push_back(0);  // RIFF pads a chunk to an even size
    }
    return b;
}

Bytes Riff(std::initializer_list<Bytes> chunks) {
    Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks) {
        b.insert(b.end(), c.begin(), c.end());
    }
    const auto riff = static_cast<std::uint32_t>(b.size() - 8);
    for (int i = 0; i < 4; ++i) {
        b[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
    }
    return b;
}

// The body of a "fmt " chunk; `extra` bytes follow the 16 (WAVE_FORMAT_EXTENSIBLE
// and others write more).
Bytes Fmt(std::uint16_t channels = 1, std::uint32_t rate = 8000, std::uint16_t bits = 16,
          std::size_t extra = 0) {
    Bytes canonical = WavBytes({}, {channels, rate, bits, 0});
    Bytes body(canonical.begin() + 20, canonical.begin() + 36);
    body.resize(16 + extra, 0x77);
    return body;
}

Bytes Head(const Bytes& bytes, std::size_t n) {
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)};
}

const Bytes kSound = testing_support::Ramp(1000);
const Bytes kMeta = {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 5, 0, 0, 0, 'e', 'd', 'i', 't', 0};

struct ChunkCase {
    const char* name;
    Bytes file;
    WavVerdict verdict;
    Bytes data;  // the sound bytes the sector is built from, when accepted
};

void PrintTo(const ChunkCase& c, std::ostream* os) {
    *os << c.name;
}

class WavChunks : public ::testing::TestWithParam<ChunkCase> {};

// The header check and the load read the same: the verdict from the bytes in
// memory and from the file agree, and an accepted file's sector holds its
// "data" chunk's bytes and nothing of the chunks around it.
TEST_P(WavChunks, FormatFromFmtSoundFromData) {
    const ChunkCase& c = GetParam();
    EXPECT_EQ(Judge(c.file), c.verdict);

    const testing_support::ScratchFolder folder;
    const auto path = folder / "chunks.wav";
    testing_support::WriteFile(path.string(), c.file);
    EXPECT_EQ(JudgeMessageFile(path).verdict, c.verdict);
    const MessageFile read = ReadMessageFile(path);
    ASSERT_EQ(read.verdict, c.verdict);
    if (c.verdict == WavVerdict::Accepted) {
        ASSERT_NE(read.image, nullptr);
        const auto expected = BuildSectorImage(c.data);
        EXPECT_TRUE(*read.image == *expected);
    } else {
        EXPECT_EQ(read.image, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Console, WavChunks,
    ::testing::Values(
        ChunkCase{"Canonical", WavBytes(kSound), WavVerdict::Accepted, kSound},
        ChunkCase{"ListBeforeData",
                  Riff({Chunk("fmt ", Fmt()), Chunk("LIST", kMeta), Chunk("data", kSound)}),
                  WavVerdict::Accepted, kSound},
        ChunkCase{
            "FmtAfterList",
            Riff({Chunk("LIST", kMeta), Chunk("fmt ", Fmt(1, 8000, 16, 2)), Chunk("data", kSound)}),
            WavVerdict::Accepted, kSound},
        // Odd sizes are padded: the walk must step over the pad bytes.
        ChunkCase{"OddChunkSizes",
                  Riff({Chunk("fmt ", Fmt(1, 8000, 16, 1)), Chunk("junk", Bytes(3, 0xEE)),
                        Chunk("data", Head(kSound, 999)), Chunk("LIST", kMeta)}),
                  WavVerdict::Accepted, Head(kSound, 999)},
        // Judged from the "fmt " chunk, not from offset 22 of the file.
        ChunkCase{"StereoAfterList",
                  Riff({Chunk("LIST", kMeta), Chunk("fmt ", Fmt(2)), Chunk("data", kSound)}),
                  WavVerdict::NotMono,
                  {}},
        ChunkCase{"NoDataChunk",
                  Riff({Chunk("fmt ", Fmt()), Chunk("LIST", kMeta)}),
                  WavVerdict::NoDataChunk,
                  {}},
        ChunkCase{"NoFmtChunk",
                  Riff({Chunk("LIST", kMeta), Chunk("data", kSound)}),
                  WavVerdict::NoFormatChunk,
                  {}},
        ChunkCase{"FmtTooShort",
                  Riff({Chunk("fmt ", Head(Fmt(), 14)), Chunk("data", kSound)}),
                  WavVerdict::NoFormatChunk,
                  {}},
        // The first of two "fmt " or two "data" chunks counts; a second is
        // stepped over like any other chunk.
        ChunkCase{
            "SecondFmtIgnored",
            Riff({Chunk("fmt ", Fmt()), Chunk("fmt ", Fmt(2, 16000, 8)), Chunk("data", kSound)}),
            WavVerdict::Accepted, kSound},
        ChunkCase{
            "SecondDataIgnored",
            Riff({Chunk("data", kSound), Chunk("data", Bytes(70000, 0x55)), Chunk("fmt ", Fmt())}),
            WavVerdict::Accepted, kSound},
        ChunkCase{"NotRiff", Bytes(100, 0), WavVerdict::NotRiff, {}},
        // The data chunk claims more than the file holds: what is there is
        // read, the rest of the sector stays zero.
        ChunkCase{"DataSizePastTheEnd",
                  Riff({Chunk("fmt ", Fmt()), Chunk("LIST", kMeta), Chunk("data", kSound, 3000)}),
                  WavVerdict::Accepted, kSound},
        ChunkCase{"DataSizePastTheLimit",
                  Riff({Chunk("fmt ", Fmt()), Chunk("data", kSound, 0xFFFFFFFF)}),
                  WavVerdict::TooLong,
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SectorImage, PairsSwappedZeroPastTheData) {
    const auto even = BuildSectorImage(Bytes{1, 2, 3, 4});
    EXPECT_EQ(Bytes(even->begin(), even->begin() + 6), (Bytes{2, 1, 4, 3, 0, 0}));
    // Odd size: the last byte becomes the second of its pair, after a zero.
    const auto odd = BuildSectorImage(Bytes{1, 2, 3});
    EXPECT_EQ(Bytes(odd->begin(), odd->begin() + 4), (Bytes{2, 1, 0, 3}));
    EXPECT_TRUE(std::all_of(odd->begin() + 4, odd->end(), [](auto b) { return b == 0; }));
}

TEST(PagePayload, CarriesSectorAndPage) {
    const auto image = BuildSectorImage(testing_support::Ramp(kSectorSize));
    const protocol::PagePayload first = protocol::EncodePagePayload(*image, 14, 0);
    EXPECT_EQ(first[256], 14);
    EXPECT_EQ(first[257], 0);
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + 256, image->begin()));
    const protocol::PagePayload last = protocol::EncodePagePayload(*image, 14, 255);
    EXPECT_EQ(last[256], 14);
    EXPECT_EQ(last[257], 255);
    EXPECT_TRUE(std::equal(last.begin(), last.begin() + 256, image->begin() + 255 * 256));
}

TEST(MessageFile, ReadAgainAndBounded) {
    const testing_support::ScratchFolder dir;
    const auto path = (dir / "m.wav").string();

    // A file shorter than its data size: the rest stays zero.
    testing_support::WriteFile(path, WavBytes(Bytes{1, 2, 3, 4}, {1, 8000, 16, 1000}));
    MessageFile short_ = ReadMessageFile(path);
    ASSERT_EQ(short_.verdict, WavVerdict::Accepted);
    EXPECT_EQ(Bytes(short_.image->begin(), short_.image->begin() + 6), (Bytes{2, 1, 4, 3, 0, 0}));
    // What was found is told, for a caller that refuses such a file.
    EXPECT_EQ(short_.header.dataSize, 1000U);
    EXPECT_EQ(short_.header.dataInFile, 4U);
    EXPECT_EQ(JudgeMessageFile(path).header.dataInFile, 4U);

    // Bytes past the data size are never read, whatever the file holds.
    Bytes data = testing_support::Ramp(kMaxMessageBytes + 100);
    testing_support::WriteFile(path, WavBytes(data, {1, 8000, 16, kMaxMessageBytes}));
    MessageFile full = ReadMessageFile(path);
    ASSERT_EQ(full.verdict, WavVerdict::Accepted);
    EXPECT_EQ((*full.image)[kMaxMessageBytes - 1], data[kMaxMessageBytes - 2]);
    EXPECT_EQ((*full.image)[kMaxMessageBytes], 0);
    EXPECT_EQ((*full.image)[kSectorSize - 1], 0);

    // Changed since it was chosen, now too long: refused, nothing built.
    testing_support::WriteFile(path, WavBytes(data, {1, 8000, 16, 70000}));
    MessageFile changed = ReadMessageFile(path);
    EXPECT_EQ(changed.verdict, WavVerdict::TooLong);
    EXPECT_EQ(changed.image, nullptr);

    testing_support::WriteFile(path, Bytes(30, 0));
    EXPECT_EQ(ReadMessageFile(path).verdict, WavVerdict::NotRiff);
    EXPECT_TRUE(ReadMessageFile(path).opened);
    EXPECT_FALSE(ReadMessageFile(dir / "missing.wav").opened);
}

// Empty chunks (eight zero bytes each) are walked over without a seek each;
// the walk still finds what follows them, from a file and from memory.
TEST(MessageFile, ManyEmptyChunksAreWalked) {
    // Its own folder: test cases run as parallel processes.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("talveno-wav-chunks-" +
                      std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir);
    const auto path = (dir / "m.wav").string();
    const Bytes message = WavBytes(Bytes{1, 2, 3, 4});
    Bytes file(message.begin(), message.begin() + kRiffHeaderSize);
    file.resize(file.size() + 8 * 100000, 0);
    const Bytes zerosOnly = file;
    file.insert(file.end(), message.begin() + kRiffHeaderSize, message.end());
    testing_support::WriteFile(path, file);
    MessageFile read = ReadMessageFile(path);
    ASSERT_EQ(read.verdict, WavVerdict::Accepted);
    EXPECT_EQ(read.header.dataInFile, 4U);
    EXPECT_EQ(Bytes(read.image->begin(), read.image->begin() + 4), (Bytes{2, 1, 4, 3}));
    EXPECT_EQ(Judge(file), WavVerdict::Accepted);

    testing_support::WriteFile(path, zerosOnly);
    EXPECT_EQ(JudgeMessageFile(path).verdict, WavVerdict::NoFormatChunk);
    EXPECT_EQ(Judge(zerosOnly), WavVerdict::NoFormatChunk);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace talveno::console
