// SPDX-License-Identifier: MIT
// Writes WAV files for tests: a canonical 44-byte header with the fields the
// console judges, then the data.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace testing_support {

// The header fields a test can set; the defaults describe 8000 Hz mono 16-bit sound.
struct WavFields {
    std::uint16_t channels = 1;
    std::uint32_t sampleRate = 8000;
    std::uint16_t bitsPerSample = 16;
    // The data size written into the header; the data's own size unless set.
    std::int64_t dataSize = -1;
};

inline std::vector<std::uint8_t> WavBytes(const std::vector<std::uint8_t>& data, WavFields f = {}) {
    const auto size = static_cast<std::uint32_t>(f.dataSize >= 0 ? f.dataSize : data.size());
    // Bytes 4 to 7 hold the RIFF size, left zero until it is known; the fmt chunk is 16 bytes long
    // and of format 1, plain PCM.
    std::vector<std::uint8_t> b = {'R', 'I', 'F', 'F', 0,   0,  0, 0, 'W', 'A', 'V',
                                   'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,   1,   0};
    // Every field goes out little-endian, low byte first.
    const auto put16 = [&](std::uint32_t v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    put16(f.channels);
    put32(f.sampleRate);
    // Byte rate: 8000 Hz mono 16-bit gives 8000 * 1 * 16 / 8 = 16000 bytes a second.
    put32(f.sampleRate * f.channels * f.bitsPerSample / 8);
    put16(static_cast<std::uint32_t>(f.channels * f.bitsPerSample / 8));
    put16(f.bitsPerSample);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(size);
    // The RIFF size counts the real data, not an overridden dataSize: the 36 header bytes after
    // the size field plus the data.
    const std::uint32_t riff = static_cast<std::uint32_t>(36 + data.size());
    for (int i = 0; i < 4; ++i) {
        b[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
    }
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> Ramp(std::size_t n, std::uint8_t seed = 1) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Each byte steps by 13, plus one more every 256 bytes, wrapping at 256; with seed 5,
        // bytes 0 and 1 are 5 and 18.
        v[i] = static_cast<std::uint8_t>(seed + i * 13 + (i >> 8));
    }
    return v;
}

}  // namespace testing_support
