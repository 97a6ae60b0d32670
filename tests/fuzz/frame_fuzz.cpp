// SPDX-License-Identifier: MIT
// The frame assembler and the frame parser on any bytes from the line.
//
// Properties: every frame the assembler completes is the tail of the bytes it
// was fed since the frame before (so never longer than what it was fed),
// begins with the start byte and fits the receive buffer; the parser never
// claims more payload than the frame holds; and a frame whose header and
// checksum are right is what the request builder makes of its parts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "frame_assembler.h"
#include "fuzz_check.h"
#include "link_frame.h"

namespace {

using namespace talveno::link;

void CheckParse(std::span<const std::uint8_t> frame) {
    const auto info = ParseFrame(frame);
    if (frame.size() < kHeaderSize) {
        FUZZ_CHECK(!info);
        return;
    }
    FUZZ_CHECK(info);
    FUZZ_CHECK(info->payload.size() <= frame.size() - kHeaderSize);
    FUZZ_CHECK(info->command == frame[kCommandOffset]);
    FUZZ_CHECK(info->argument == frame[kArgumentOffset]);
    const bool wholeHeader =
        frame[kStartOffset] == kStartByte && frame[kSignature1Offset] == kSignature1 &&
        frame[kSignature2Offset] == kSignature2 && frame[kHeaderEndOffset] == kHeaderEnd;
    const std::size_t payload = info->payload.size();
    const bool exact = info->lengthField == 0
                           ? frame.size() == kHeaderSize
                           : info->lengthField == payload + kCrcSize &&
                                 frame.size() == kHeaderSize + payload + kCrcSize;
    // The builder gives a frame without payload no checksum either, so an
    // empty payload with its checksum (length field 2) is read, never built.
    const bool built = info->lengthField == 0 || payload > 0;
    if (!wholeHeader || !info->checksumOk || !exact || !built || payload > kMaxPayload) {
        return;
    }
    // Encodes back to the same bytes.
    TxStaging staging;
    FUZZ_CHECK(SendCommand(staging, info->command, info->argument,
                           payload == 0 ? nullptr : info->payload.data(),
                           static_cast<std::uint16_t>(payload)));
    FUZZ_CHECK(staging.txLength == frame.size());
    FUZZ_CHECK(std::equal(frame.begin(), frame.end(), staging.txFrame.begin()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    CheckParse(bytes);

    FrameAssembler assembler;
    std::size_t since = 0;  // the first byte fed after the last frame
    for (std::size_t i = 0; i < size; ++i) {
        const bool complete = assembler.feed(bytes[i]);
        FUZZ_CHECK(assembler.held() <= kMaxFrameSize);
        if (!complete) {
            continue;
        }
        const auto frame = assembler.frame();
        const std::size_t fed = i + 1 - since;
        FUZZ_CHECK(frame.size() >= kHeaderSize);
        FUZZ_CHECK(frame.size() <= kMaxFrameSize);
        FUZZ_CHECK(frame.size() <= fed);
        FUZZ_CHECK(frame[kStartOffset] == kStartByte);
        FUZZ_CHECK(std::equal(frame.begin(), frame.end(), bytes.begin() + (i + 1 - frame.size())));
        CheckParse(frame);
        since = i + 1;
    }
    return 0;
}
