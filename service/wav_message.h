// SPDX-License-Identifier: MIT
// Voice message files and their image in the device FLASH.
//
// A message file is a PCM WAV file: a RIFF "WAVE" header, then chunks, each
// an identifier, a 32-bit size and its body, padded to an even size. The
// chunks are walked: the "fmt " chunk gives channels, sample rate and bits per
// sample, the "data" chunk the data size and where the samples begin. Editors
// often put a LIST chunk (metadata) before the data, so fixed offsets would
// read its bytes as sound. A canonical 44-byte header is the same walk with
// "fmt " at 12 and "data" at 36, the samples at 44. The audio format code and
// the byte rate are not judged. The device keeps a message in one 64 KiB
// sector of 256 pages of 256 bytes, each 16-bit sample high byte first, zero
// past the data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "flash_layout.h"

namespace talveno::console {

inline constexpr std::size_t kRiffHeaderSize = 12;  // "RIFF", size, "WAVE"
inline constexpr std::size_t kChunkHeaderSize = 8;  // identifier, 32-bit size
// Within the "fmt " chunk's body, which holds at least 16 bytes.
inline constexpr std::size_t kFmtMinimumSize = 16;
inline constexpr std::size_t kFmtChannelsOffset = 2;        // 16 bits
inline constexpr std::size_t kFmtSampleRateOffset = 4;      // 32 bits
inline constexpr std::size_t kFmtBitsPerSampleOffset = 14;  // 16 bits

using protocol::BuildSectorImage;
using protocol::kMaxMessageBytes;
using protocol::kPagesPerSector;
using protocol::kSectorSize;
using protocol::SectorImage;

struct WavHeader {
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint32_t dataSize = 0;    // as the "data" chunk gives it
    std::uint64_t dataOffset = 0;  // where its body begins in the file
    // Of dataSize, the bytes the file holds: fewer when it was cut short.
    std::uint32_t dataInFile = 0;
};

enum class WavVerdict {
    Accepted,
    NotRiff,        // no "RIFF" ... "WAVE" header
    NoFormatChunk,  // no "fmt " chunk of at least 16 bytes
    NoDataChunk,
    NotMono,
    TooLong,  // more than 65532 data bytes
    NotSixteenBit,
    NotEightKilohertz,
};

// Walks the chunks of a whole file held in `bytes` for the four fields and
// the data's place. Never reads past `bytes`; a chunk whose size runs past
// the end ends the walk. The walk reads only chunk headers and seeks over
// their bodies, so a file of many empty chunks costs no more than reading it.
[[nodiscard]] WavVerdict ReadWavHeader(std::span<const std::uint8_t> bytes, WavHeader& header);

// The acceptance rule, tested in this order: mono, at most 65532 data bytes,
// 16 bits, 8000 Hz.
[[nodiscard]] WavVerdict JudgeWavHeader(const WavHeader& header);

struct MessageFile {
    WavVerdict verdict = WavVerdict::NotRiff;
    bool opened = false;
    WavHeader header;
    std::unique_ptr<SectorImage> image;  // set when opened and accepted
};

// Opens a message file, judges its header and builds its sector image. Reads
// at most the data size the "data" chunk gives and never past the 65536-byte
// sector; data the file does not hold stays zero.
[[nodiscard]] MessageFile ReadMessageFile(const std::filesystem::path& path);

// Judges a file's header only, as when the operator chooses it: the same
// walk, reading only the chunk headers and the "fmt " chunk.
[[nodiscard]] MessageFile JudgeMessageFile(const std::filesystem::path& path);

}  // namespace talveno::console
