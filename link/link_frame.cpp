// SPDX-License-Identifier: MIT
#include "link_frame.h"

#include <algorithm>

namespace talveno::link {

// Each byte is taken least significant bit first: the low bit of crc XOR byte decides whether the
// right-shifted crc is also XORed with the reflected polynomial, and the byte shifts along with
// it.
std::uint16_t Crc16(const std::uint8_t* data, std::uint16_t count) {
    std::uint16_t crc = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint8_t byte = data[i];
        for (int bit = 0; bit < 8; ++bit) {
            const bool mix = ((crc ^ byte) & 1U) != 0;
            crc = static_cast<std::uint16_t>(crc >> 1);
            if (mix) {
                crc ^= 0x8408;
            }
            byte = static_cast<std::uint8_t>(byte >> 1);
        }
    }
    return crc;
}

std::uint16_t Crc16(std::span<const std::uint8_t> data) {
    // Frames and records are far below 64 KiB; a longer run is cut, never read past.
    const auto count = static_cast<std::uint16_t>(std::min<std::size_t>(data.size(), 0xFFFF));
    return Crc16(data.data(), count);
}

bool SendCommand(TxStaging& staging, std::uint8_t command, std::uint8_t argument,
                 const std::uint8_t* payload, std::uint16_t length) {
    // A rejected call writes nothing, so an earlier staged frame and its txPending flag stay as
    // they were; a null payload is accepted only with length 0.
    if (length > kMaxPayload || (length != 0 && payload == nullptr)) {
        return false;
    }
    auto& f = staging.txFrame;
    f[kStartOffset] = kStartByte;
    f[kSignature1Offset] = kSignature1;
    f[kSignature2Offset] = kSignature2;
    f[kCommandOffset] = command;
    // The length bytes start at 0, which is what a header-only frame carries; a payload overwrites
    // them below.
    f[kLengthLowOffset] = 0;
    f[kLengthHighOffset] = 0;
    f[kArgumentOffset] = argument;
    f[kHeaderEndOffset] = kHeaderEnd;
    if (length != 0) {
        std::copy_n(payload, length, f.begin() + kPayloadOffset);
        // The checksum covers the payload bytes only, read back from their place in the frame.
        const std::uint16_t crc = Crc16(f.data() + kPayloadOffset, length);
        f[kPayloadOffset + length] = static_cast<std::uint8_t>(crc & 0xFF);
        f[kPayloadOffset + length + 1] = static_cast<std::uint8_t>(crc >> 8);
        // For a 10-byte payload the length field is 12 and txLength is 20.
        const auto field = static_cast<std::uint16_t>(length + kCrcSize);
        f[kLengthLowOffset] = static_cast<std::uint8_t>(field & 0xFF);
        f[kLengthHighOffset] = static_cast<std::uint8_t>(field >> 8);
        staging.txLength = static_cast<std::uint16_t>(length + kHeaderSize + kCrcSize);
    } else {
        staging.txLength = static_cast<std::uint16_t>(kHeaderSize);
    }
    // Set only once the frame and txLength are both complete.
    staging.txPending = 1;
    return true;
}

std::optional<FrameInfo> ParseFrame(std::span<const std::uint8_t> frame) {
    if (frame.size() < kHeaderSize) {
        return std::nullopt;
    }
    FrameInfo info;
    info.command = frame[kCommandOffset];
    info.argument = frame[kArgumentOffset];
    info.lengthField =
        static_cast<std::uint16_t>(frame[kLengthLowOffset] | (frame[kLengthHighOffset] << 8));
    // No payload is announced, so there is no checksum to compare.
    if (info.lengthField == 0) {
        info.checksumOk = true;
        return info;
    }
    // Cannot underflow, since the frame holds at least a full header here.
    const std::size_t available = frame.size() - kPayloadOffset;
    // A length field of 1 announces no payload and fails the check below, so checksumOk stays
    // false.
    const std::size_t announced = info.lengthField >= kCrcSize ? info.lengthField - kCrcSize : 0;
    // With a length field of 12 and a 15-byte frame, 10 bytes are announced but 7 are present;
    // crcAt is then 18, which lies beyond the frame, so checksumOk stays false.
    const std::size_t present = std::min(announced, available);
    info.payload = frame.subspan(kPayloadOffset, present);
    const std::size_t crcAt = kPayloadOffset + announced;
    if (info.lengthField >= kCrcSize && crcAt + kCrcSize <= frame.size()) {
        // The checksum is stored low byte first.
        const auto carried = static_cast<std::uint16_t>(frame[crcAt] | (frame[crcAt + 1] << 8));
        info.checksumOk = carried == Crc16(info.payload);
    }
    return info;
}

}  // namespace talveno::link
