// SPDX-License-Identifier: MIT
// The message file's chunk walk on any bytes.
//
// Property: it agrees with a plain model of RIFF: list every chunk in order,
// then take the first "fmt " and the first "data" among them; a first "fmt "
// chunk too short for its four fields makes the file unreadable. The judged
// verdict and a sector image built from an accepted file stay in bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "fuzz_check.h"
#include "wav_message.h"

namespace {

using namespace talveno::console;

struct ModelChunk {
    char id[4];
    std::uint64_t size;
    std::uint64_t body;  // offset of its body in the file
};

std::uint32_t Le(std::span<const std::uint8_t> b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    }
    return v;
}

WavVerdict Model(std::span<const std::uint8_t> b, WavHeader& header) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        return WavVerdict::NotRiff;
    }
    std::vector<ModelChunk> chunks;
    for (std::uint64_t at = 12; at + 8 <= b.size();) {
        ModelChunk c{};
        std::memcpy(c.id, b.data() + at, 4);
        c.size = Le(b, static_cast<std::size_t>(at) + 4, 4);
        c.body = at + 8;
        chunks.push_back(c);
        at = c.body + c.size + c.size % 2;
    }
    const ModelChunk* fmt = nullptr;
    const ModelChunk* data = nullptr;
    for (const ModelChunk& c : chunks) {
        if (fmt == nullptr && std::memcmp(c.id, "fmt ", 4) == 0) {
            fmt = &c;
            if (c.size < 16 || c.body + 16 > b.size()) {
                return WavVerdict::NoFormatChunk;
            }
        } else if (data == nullptr && std::memcmp(c.id, "data", 4) == 0) {
            data = &c;
        }
        if (fmt != nullptr && data != nullptr) {
            break;
        }
    }
    if (fmt == nullptr) {
        return WavVerdict::NoFormatChunk;
    }
    if (data == nullptr) {
        return WavVerdict::NoDataChunk;
    }
    const auto f = static_cast<std::size_t>(fmt->body);
    header.channels = static_cast<std::uint16_t>(Le(b, f + 2, 2));
    header.sampleRate = Le(b, f + 4, 4);
    header.bitsPerSample = static_cast<std::uint16_t>(Le(b, f + 14, 2));
    header.dataSize = static_cast<std::uint32_t>(data->size);
    header.dataOffset = data->body;
    return WavVerdict::Accepted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    WavHeader walked;
    WavHeader modelled;
    const WavVerdict verdict = ReadWavHeader(bytes, walked);
    FUZZ_CHECK(verdict == Model(bytes, modelled));
    if (verdict != WavVerdict::Accepted) {
        return 0;
    }
    FUZZ_CHECK(walked.channels == modelled.channels);
    FUZZ_CHECK(walked.sampleRate == modelled.sampleRate);
    FUZZ_CHECK(walked.bitsPerSample == modelled.bitsPerSample);
    FUZZ_CHECK(walked.dataSize == modelled.dataSize);
    FUZZ_CHECK(walked.dataOffset == modelled.dataOffset);
    FUZZ_CHECK(walked.dataOffset <= size);
    if (JudgeWavHeader(walked) == WavVerdict::Accepted) {
        FUZZ_CHECK(walked.dataSize <= kMaxMessageBytes);
        // The load builds its image from what the file holds of the data.
        const std::size_t held = std::min<std::uint64_t>(walked.dataSize, size - walked.dataOffset);
        const auto image =
            BuildSectorImage(bytes.subspan(static_cast<std::size_t>(walked.dataOffset), held));
        for (std::size_t i = held + (held % 2); i < kSectorSize; ++i) {
            FUZZ_CHECK((*image)[i] == 0);
        }
    }
    return 0;
}
