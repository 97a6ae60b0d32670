/*
 * Judges voice message WAV files by walking their RIFF chunks, and builds the FLASH sector image
 * of an accepted file. WalkChunks reads through a ReadAt callback, so the same walk serves an
 * in-memory buffer (ReadWavHeader) and an open file (Judge, through ReadSome). The walk fills in
 * the format fields and the data chunk's size and offset. Judge applies JudgeWavHeader only when
 * the walk succeeds. ReadMessageFile then reuses the stream Judge walked to read the sample data
 * at the recorded offset.
 */
#include "wav_message.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <vector>

#include "regular_file.h"

namespace talveno::console {

namespace {

// Little-endian: the bytes 0x40 then 0x1F give 0x1F40, which is 8000.
std::uint16_t Le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Compares only the four characters of id, not its terminator; callers have already made sure four
// bytes are there.
bool IsId(std::span<const std::uint8_t> b, std::size_t at, const char (&id)[5]) {
    return std::equal(id, id + 4, b.begin() + static_cast<std::ptrdiff_t>(at));
}

// Reads `count` bytes at `at` of a file of `size` bytes; the caller keeps
// within the size, so a shorter answer means the file changed meanwhile.
using ReadAt = std::function<std::vector<std::uint8_t>(std::uint64_t at, std::size_t count)>;

// The chunk walk over a file of `size` bytes, reading only chunk headers and
// the "fmt " chunk's first 16 bytes.
WavVerdict WalkChunks(std::uint64_t size, const ReadAt& read, WavHeader& header) {
    if (size < kRiffHeaderSize) {
        return WavVerdict::NotRiff;
    }
    const auto riff = read(0, kRiffHeaderSize);
    // A read shorter than asked means the file shrank after its size was taken.
    if (riff.size() < kRiffHeaderSize || !IsId(riff, 0, "RIFF") || !IsId(riff, 8, "WAVE")) {
        return WavVerdict::NotRiff;
    }
    bool haveFormat = false;
    bool haveData = false;
    std::uint64_t at = kRiffHeaderSize;
    // Ends once both chunks are found or when the next chunk header would pass the end. Other
    // chunks are skipped by their length, and only the first "fmt " and the first "data" chunk
    // count, in either order.
    while (!(haveFormat && haveData) && at + kChunkHeaderSize <= size) {
        const auto chunk = read(at, kChunkHeaderSize);
        if (chunk.size() < kChunkHeaderSize) {
            break;
        }
        const std::uint32_t length = Le32(chunk, 4);
        const std::uint64_t body = at + kChunkHeaderSize;
        if (!haveFormat && IsId(chunk, 0, "fmt ")) {
            // A format chunk that is too short or runs past the end stops the walk at once rather
            // than letting it look for another.
            if (length < kFmtMinimumSize || body + kFmtMinimumSize > size) {
                return WavVerdict::NoFormatChunk;
            }
            const auto fmt = read(body, kFmtMinimumSize);
            if (fmt.size() < kFmtMinimumSize) {
                return WavVerdict::NoFormatChunk;
            }
            header.channels = Le16(fmt, kFmtChannelsOffset);
            header.sampleRate = Le32(fmt, kFmtSampleRateOffset);
            header.bitsPerSample = Le16(fmt, kFmtBitsPerSampleOffset);
            haveFormat = true;
        } else if (!haveData && IsId(chunk, 0, "data")) {
            // The stated length is kept even if it runs past the end of the file; the later read
            // then simply returns fewer bytes.
            header.dataSize = length;
            header.dataOffset = body;
            haveData = true;
        }
        // A chunk of odd size is followed by one pad byte.
        at = body + length + (length & 1U);
    }
    // The format chunk is checked first, so a file lacking both chunks gives NoFormatChunk.
    if (!haveFormat) {
        return WavVerdict::NoFormatChunk;
    }
    if (!haveData) {
        return WavVerdict::NoDataChunk;
    }
    return WavVerdict::Accepted;
}

// Reads up to `count` bytes from `at`; fewer when the file ends first.
std::vector<std::uint8_t> ReadSome(std::ifstream& file, std::uint64_t at, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    // Lifts the eof or fail state an earlier short read left behind; otherwise the seek and the
    // read would both fail.
    file.clear();
    file.seekg(static_cast<std::streamoff>(at));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    // A short read sets eof, and gcount then gives the bytes actually read; any other failure
    // gives an empty vector, which callers treat as a short read.
    bytes.resize(file.good() || file.eof() ? static_cast<std::size_t>(file.gcount()) : 0);
    return bytes;
}

MessageFile Judge(std::ifstream& file) {
    MessageFile result;
    result.opened = true;
    // If tellg fails it returns -1, the size becomes 0, and the walk answers NotRiff.
    file.seekg(0, std::ios::end);
    const std::streamoff end = file.tellg();
    const std::uint64_t size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    result.verdict = WalkChunks(
        size, [&](std::uint64_t at, std::size_t count) { return ReadSome(file, at, count); },
        result.header);
    if (result.verdict == WavVerdict::Accepted) {
        result.verdict = JudgeWavHeader(result.header);
    }
    return result;
}

}  // namespace

// No bounds check is needed here, because WalkChunks only asks for ranges that end within the
// span's size.
WavVerdict ReadWavHeader(std::span<const std::uint8_t> bytes, WavHeader& header) {
    return WalkChunks(
        bytes.size(),
        [&](std::uint64_t at, std::size_t count) {
            const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(at);
            return std::vector<std::uint8_t>(from, from + static_cast<std::ptrdiff_t>(count));
        },
        header);
}

// The first failing test decides the verdict, so a stereo 44.1 kHz file reports NotMono.
WavVerdict JudgeWavHeader(const WavHeader& header) {
    if (header.channels != 1) {
        return WavVerdict::NotMono;
    }
    if (header.dataSize > kMaxMessageBytes) {
        return WavVerdict::TooLong;
    }
    if (header.bitsPerSample != 16) {
        return WavVerdict::NotSixteenBit;
    }
    if (header.sampleRate != 8000) {
        return WavVerdict::NotEightKilohertz;
    }
    return WavVerdict::Accepted;
}

MessageFile JudgeMessageFile(const std::filesystem::path& path) {
    std::ifstream file = OpenRegularFile(path);
    if (!file.is_open()) {
        // A file that cannot be opened gives a default MessageFile: opened is false and there is
        // no image.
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
    const std::size_t want = std::min<std::size_t>(result.header.dataSize, kSectorSize);
    // ReadSome stops at the end of the file, so data the file does not hold reaches
    // BuildSectorImage as a shorter raw span.
    const auto raw = ReadSome(file, result.header.dataOffset, want);
    result.image = BuildSectorImage(raw);
    return result;
}

}  // namespace talveno::console
