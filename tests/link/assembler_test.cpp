// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <vector>

#include "frame_assembler.h"

namespace talveno {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Delivery {
    std::size_t afterByte;  // 1-based count of bytes fed when the frame completed
    Bytes frame;
};

std::vector<Delivery> FeedAll(link::FrameAssembler& a, const Bytes& bytes) {
    std::vector<Delivery> out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (a.feed(bytes[i])) {
            const auto f = a.frame();
            out.push_back({i + 1, Bytes(f.begin(), f.end())});
        }
    }
    return out;
}

Bytes Header(std::uint8_t command, std::uint16_t length, std::uint8_t end = 0x0A) {
    return {0x77,
            0x75,
            0x69,
            command,
            static_cast<std::uint8_t>(length & 0xFF),
            static_cast<std::uint8_t>(length >> 8),
            0x00,
            end};
}

Bytes Frame(std::uint8_t command, std::uint16_t length, std::uint8_t fill = 0xEE) {
    Bytes f = Header(command, length);
    f.insert(f.end(), length, fill);
    return f;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

struct AssemblerCase {
    const char* name;
    Bytes stream;
    std::vector<Delivery> expected;
};

class AssemblerCases : public ::testing::TestWithParam<AssemblerCase> {};

TEST_P(AssemblerCases, DeliversWhatTheRulesSay) {
    link::FrameAssembler a;
    const auto got = FeedAll(a, GetParam().stream);
    ASSERT_EQ(got.size(), GetParam().expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].afterByte, GetParam().expected[i].afterByte) << "frame " << i;
        EXPECT_EQ(got[i].frame, GetParam().expected[i].frame) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Link, AssemblerCases,
    ::testing::Values(
        // Noise before the 'w' is dropped; a length-0 header is a whole frame.
        AssemblerCase{"NoiseThenBareHeader",
                      {0x00, 0x41, 0x77, 0x75, 0x69, 0x70, 0x00, 0x00, 0x00, 0x0A},
                      {{10, Header(0x70, 0)}}},
        AssemblerCase{"LengthFiveIsThirteenBytes", Frame(0x20, 5), {{13, Frame(0x20, 5)}}},
        // Signature bytes and checksum are not examined.
        AssemblerCase{"ForeignSignatureStillDelivered",
                      {0x77, 0x00, 0x00, 0x50, 0x02, 0x00, 0x00, 0x0A, 0xDE, 0xAD},
                      {{10, {0x77, 0x00, 0x00, 0x50, 0x02, 0x00, 0x00, 0x0A, 0xDE, 0xAD}}}},
        // A header without 0x0A keeps the previous frame's length (188 here).
        AssemblerCase{
            "HeaderEndNot0AKeepsPreviousLength",
            Cat({Frame(0x20, 188), Header(0x20, 3, 0x0B), Bytes(188, 0x11)}),
            {{196, Frame(0x20, 188)}, {392, Cat({Header(0x20, 3, 0x0B), Bytes(188, 0x11)})}}},
        AssemblerCase{"TwoFramesBackToBack",
                      Cat({Frame(0x30, 0), Frame(0x60, 74)}),
                      {{8, Frame(0x30, 0)}, {90, Frame(0x60, 74)}}},
        // Too long to hold: dropped, and the next 'w' starts afresh.
        AssemblerCase{"OversizedHeaderDropped",
                      Cat({Header(0x20, 1017), Bytes(40, 0x55), Frame(0x88, 0)}),
                      {{56, Frame(0x88, 0)}}},
        AssemblerCase{"LargestFrameFits", Frame(0x20, 1016), {{1024, Frame(0x20, 1016)}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameAssembler, OversizedFrameNeverWritesPastItsBuffer) {
    // Under the sanitizer build an overrun shows; here the frame must not come.
    link::FrameAssembler a;
    Bytes stream = Header(0x20, 0xFFFF);
    stream.insert(stream.end(), 70000, 0x77);
    std::size_t delivered = 0;
    for (auto b : stream) {
        if (a.feed(b)) {
            ++delivered;
            // The oversized length was never taken: the run of 'w's is cut at
            // the length in force before it (0), as header-only frames.
            ASSERT_EQ(a.frame().size(), link::kHeaderSize);
        }
        ASSERT_LT(a.held(), link::kMaxFrameSize);
    }
    EXPECT_EQ(delivered, 70000U / link::kHeaderSize);
}

TEST(FrameAssembler, DroppingAPartialFrameKeepsTheLength) {
    link::FrameAssembler a;
    EXPECT_TRUE(FeedAll(a, Frame(0x20, 6)).size() == 1);
    (void)FeedAll(a, {0x77, 0x75, 0x69, 0x20});
    EXPECT_EQ(a.held(), 4U);
    a.dropPartial();
    EXPECT_EQ(a.held(), 0U);
    EXPECT_EQ(a.expectedLength(), 6);
    const auto got = FeedAll(a, Frame(0x60, 2));
    ASSERT_EQ(got.size(), 1U);
    EXPECT_EQ(got[0].frame, Frame(0x60, 2));
}

}  // namespace
}  // namespace talveno
