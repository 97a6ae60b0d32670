// SPDX-License-Identifier: MIT
#include "wav_message.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <vector>

#include "regular_file.h"

namespace talveno::console {

namespace {

// Judges a WAV file as a device message and reads its sound into a sector image. WalkChunks walks
// the RIFF chunks through a read callback, so one walk serves both a byte span (ReadWavHeader) and
// an open file (Judge, through FileReader). JudgeWavHeader then checks channels, length, bit depth
// and rate, in that order. JudgeMessageFile stops at the verdict; ReadMessageFile also reads the
// data chunk, at most one sector of it, and builds the image. A file that cannot be opened gives a
// default MessageFile.
std::uint16_t Le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Little-endian: the bytes 01 02 03 04 give 0x04030201.
std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Compares only the four characters of id, not its terminating null, and needs four bytes of b
// from at.
bool IsId(std::span<const std::uint8_t> b, std::size_t at, const char (&id)[5]) {
    return std::equal(id, id + 4, b.begin() + static_cast<std::ptrdiff_t>(at));
}

// Reads into `out` from `at` of a file of `size` bytes; how many bytes came.
// The caller keeps within the size, so fewer means the file changed meanwhile.
using ReadAt = std::function<std::size_t(std::uint64_t at, std::span<std::uint8_t> out)>;

// The chunk walk over a file of `size` bytes, reading only chunk headers and
// the "fmt " chunk's first 16 bytes into fixed buffers.
WavVerdict WalkChunks(std::uint64_t size, const ReadAt& read, WavHeader& header) {
    // A file shorter than the RIFF header cannot hold the RIFF and WAVE ids, so it is refused
    // before any read.
    if (size < kRiffHeaderSize) {
        return WavVerdict::NotRiff;
    }
    std::array<std::uint8_t, kRiffHeaderSize> riff{};
    if (read(0, riff) < kRiffHeaderSize || !IsId(riff, 0, "RIFF") || !IsId(riff, 8, "WAVE")) {
        return WavVerdict::NotRiff;
    }
    bool haveFormat = false;
    bool haveData = false;
    std::uint64_t at = kRiffHeaderSize;
    std::array<std::uint8_t, kChunkHeaderSize> chunk{};
    std::array<std::uint8_t, kFmtMinimumSize> fmt{};
    // The walk ends once both chunks are found, when no full chunk header fits, or on a short
    // read; the verdicts after the loop then name what is missing.
    while (!(haveFormat && haveData) && at + kChunkHeaderSize <= size) {
        if (read(at, chunk) < kChunkHeaderSize) {
            break;
        }
        const std::uint32_t length = Le32(chunk, 4);
        const std::uint64_t body = at + kChunkHeaderSize;
        if (!haveFormat && IsId(chunk, 0, "fmt ")) {
            // A fmt chunk must declare at least the bytes read and hold them inside the file; a
            // truncated one ends the walk with NoFormatChunk.
            if (length < kFmtMinimumSize || body + kFmtMinimumSize > size) {
                return WavVerdict::NoFormatChunk;
            }
            if (read(body, fmt) < kFmtMinimumSize) {
                return WavVerdict::NoFormatChunk;
            }
            header.channels = Le16(fmt, kFmtChannelsOffset);
            header.sampleRate = Le32(fmt, kFmtSampleRateOffset);
            header.bitsPerSample = Le16(fmt, kFmtBitsPerSampleOffset);
            haveFormat = true;
        } else if (!haveData && IsId(chunk, 0, "data")) {
            // dataSize is the declared length; dataInFile clamps it to what the file holds. A
            // declared 1000 with 600 bytes after body gives 600.
            header.dataSize = length;
            header.dataOffset = body;
            header.dataInFile =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(length, size - body));
            haveData = true;
        }
        // A chunk of odd size is followed by one pad byte.
        at = body + length + (length & 1U);
    }
    if (!haveFormat) {
        return WavVerdict::NoFormatChunk;
    }
    if (!haveData) {
        return WavVerdict::NoDataChunk;
    }
    return WavVerdict::Accepted;
}

// Reads a file at any place; reading on from where the last read ended needs
// no seek, so the stream's buffer serves a run of empty chunks.
class FileReader {
public:
    explicit FileReader(std::ifstream& file) : file_(file) {}

    std::size_t read(std::uint64_t at, std::span<std::uint8_t> out) {
        // Any other start clears the stream's eof and fail flags first, so that the seek can take
        // effect.
        if (at != position_) {
            file_.clear();
            file_.seekg(static_cast<std::streamoff>(at));
        }
        file_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
        const std::size_t got =
            file_.good() || file_.eof() ? static_cast<std::size_t>(file_.gcount()) : 0;
        // After a short read the position is unknown, so the next read seeks.
        position_ = got == out.size() ? at + got : kUnknown;
        return got;
    }

private:
    static constexpr std::uint64_t kUnknown = ~std::uint64_t{0};
    std::ifstream& file_;
    std::uint64_t position_ = kUnknown;
};

MessageFile Judge(std::ifstream& file) {
    MessageFile result;
    result.opened = true;
    // The size comes from the end position. A failed tellg is taken as an empty file, which the
    // walk refuses as NotRiff.
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    const std::uint64_t size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    FileReader reader(file);
    result.verdict = WalkChunks(
        size, [&](std::uint64_t at, std::span<std::uint8_t> out) { return reader.read(at, out); },
        result.header);
    // Only a file whose chunks were found has its format values judged.
    if (result.verdict == WavVerdict::Accepted) {
        result.verdict = JudgeWavHeader(result.header);
    }
    return result;
}

}  // namespace

WavVerdict ReadWavHeader(std::span<const std::uint8_t> bytes, WavHeader& header) {
    return WalkChunks(
        bytes.size(),
        [&](std::uint64_t at, std::span<std::uint8_t> out) {
            // Copies without a check of its own: it relies on WalkChunks keeping every read within
            // bytes.size().
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), out.size(), out.begin());
            return out.size();
        },
        header);
}

WavVerdict JudgeWavHeader(const WavHeader& header) {
    // The order decides the verdict: a stereo file that is also too long reports NotMono.
    if (header.channels != protocol::kMessageChannels) {
        return WavVerdict::NotMono;
    }
    // This is the declared length, so a header that promises too much data fails even when the
    // file is shorter.
    if (header.dataSize > kMaxMessageBytes) {
        return WavVerdict::TooLong;
    }
    if (header.bitsPerSample != protocol::kMessageBitsPerSample) {
        return WavVerdict::NotSixteenBit;
    }
    if (header.sampleRate != protocol::kMessageSampleRate) {
        return WavVerdict::NotEightKilohertz;
    }
    return WavVerdict::Accepted;
}

MessageFile JudgeMessageFile(const std::filesystem::path& path) {
    std::ifstream file = OpenRegularFile(path);
    if (!file.is_open()) {
        return {};
    }
    return Judge(file);
}

MessageFile ReadMessageFile(const std::filesystem::path& path) {
    std::ifstream file = OpenRegularFile(path);
    if (!file.is_open()) {
        return {};
    }
    MessageFile result = Judge(file);
    if (result.verdict != WavVerdict::Accepted) {
        return result;
    }
    // The header passed, so the data size is within the sector.
    std::vector<std::uint8_t> raw(std::min<std::size_t>(result.header.dataInFile, kSectorSize));
    FileReader reader(file);
    // The new reader's position is unknown, so it seeks. If the file shrank since it was judged,
    // raw is cut to the bytes that came.
    raw.resize(reader.read(result.header.dataOffset, raw));
    result.image = BuildSectorImage(raw);
    return result;
}

}  // namespace talveno::console
