// SPDX-License-Identifier: MIT
// The simulated device's request handler on any bytes from the line, cut into
// frames by the assembler as the device's server does.
//
// The first byte chooses whether the target puts the right checksum into
// each frame before the device sees it, so that the handler's inner paths
// are reached and not only its checksum test.
//
// Properties: a request is answered exactly when the device says so; every
// reply is a whole frame with the right header, the request's command, a
// length field that matches and a right checksum, within the frame limit.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "device.h"
#include "frame_assembler.h"
#include "fuzz_check.h"
#include "link_frame.h"

namespace {

using namespace talveno;

void FixChecksum(std::vector<std::uint8_t>& frame) {
    const auto field = static_cast<std::size_t>(frame[link::kLengthLowOffset] |
                                                (frame[link::kLengthHighOffset] << 8));
    if (field < link::kCrcSize || link::kHeaderSize + field != frame.size()) {
        return;
    }
    const std::size_t payload = field - link::kCrcSize;
    const std::uint16_t crc = link::Crc16(std::span(frame).subspan(link::kPayloadOffset, payload));
    frame[link::kPayloadOffset + payload] = static_cast<std::uint8_t>(crc & 0xFF);
    frame[link::kPayloadOffset + payload + 1] = static_cast<std::uint8_t>(crc >> 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool fixChecksums = (data[0] & 1U) != 0;
    devsim::Device device(
        devsim::DeviceTiming{std::chrono::microseconds(0), std::chrono::microseconds(0)});
    link::FrameAssembler assembler;
    for (std::size_t i = 1; i < size; ++i) {
        if (!assembler.feed(data[i])) {
            continue;
        }
        const auto span = assembler.frame();
        std::vector<std::uint8_t> frame(span.begin(), span.end());
        if (fixChecksums) {
            FixChecksum(frame);
        }
        const devsim::Handled handled = device.handle(frame);
        FUZZ_CHECK(handled.reply.empty() == (handled.outcome != devsim::RequestOutcome::Answered));
        if (handled.reply.empty()) {
            FUZZ_CHECK(!handled.reason.empty());
            continue;
        }
        const auto& reply = handled.reply;
        FUZZ_CHECK(reply.size() <= link::kMaxFrameSize);
        const auto info = link::ParseFrame(reply);
        FUZZ_CHECK(info);
        FUZZ_CHECK(reply[link::kStartOffset] == link::kStartByte);
        FUZZ_CHECK(reply[link::kSignature1Offset] == link::kSignature1);
        FUZZ_CHECK(reply[link::kSignature2Offset] == link::kSignature2);
        FUZZ_CHECK(reply[link::kHeaderEndOffset] == link::kHeaderEnd);
        FUZZ_CHECK(info->command == frame[link::kCommandOffset]);
        FUZZ_CHECK(info->checksumOk);
        FUZZ_CHECK(reply.size() == link::kHeaderSize + info->lengthField);
        device.advance(std::chrono::milliseconds(50));
    }
    return 0;
}
