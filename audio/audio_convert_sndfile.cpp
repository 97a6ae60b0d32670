// SPDX-License-Identifier: MIT
// Conversion over libsndfile (reading any format it knows, writing the WAV)
// and libsoxr (resampling).
#ifdef _WIN32
// sf_wchar_open: a name in the ANSI code page could not hold a Cyrillic,
// Greek or CJK path.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#define ENABLE_SNDFILE_WINDOWS_PROTOTYPES 1
#endif
#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "atomic_file.h"
#include "audio_convert.h"
#include "utf8_path.h"

namespace talveno::audio {

namespace {

struct SndFile {
    SNDFILE* file = nullptr;
    ~SndFile() {
        if (file != nullptr) {
            sf_close(file);
        }
    }
};

// A file in memory for libsndfile's virtual I/O: written, sought and read
// back (the header is patched at the end).
struct MemoryFile {
    std::vector<std::uint8_t> bytes;
    sf_count_t at = 0;

    static MemoryFile& Of(void* data) { return *static_cast<MemoryFile*>(data); }
    static SF_VIRTUAL_IO Io() {
        SF_VIRTUAL_IO io{};
        io.get_filelen = [](void* data) { return static_cast<sf_count_t>(Of(data).bytes.size()); };
        io.seek = [](sf_count_t offset, int whence, void* data) {
            MemoryFile& f = Of(data);
            const sf_count_t base = whence == SEEK_SET   ? 0
                                    : whence == SEEK_CUR ? f.at
                                                         : static_cast<sf_count_t>(f.bytes.size());
            f.at = std::max<sf_count_t>(0, base + offset);
            return f.at;
        };
        io.read = [](void* ptr, sf_count_t count, void* data) {
            MemoryFile& f = Of(data);
            const auto size = static_cast<sf_count_t>(f.bytes.size());
            const sf_count_t n = std::clamp<sf_count_t>(size - f.at, 0, count);
            std::copy_n(f.bytes.begin() + f.at, n, static_cast<std::uint8_t*>(ptr));
            f.at += n;
            return n;
        };
        io.write = [](const void* ptr, sf_count_t count, void* data) {
            MemoryFile& f = Of(data);
            if (f.at + count > static_cast<sf_count_t>(f.bytes.size())) {
                f.bytes.resize(static_cast<std::size_t>(f.at + count));
            }
            std::copy_n(static_cast<const std::uint8_t*>(ptr), count, f.bytes.begin() + f.at);
            f.at += count;
            return count;
        };
        io.tell = [](void* data) { return Of(data).at; };
        return io;
    }
};

// The first line of the library's log that says the stream is damaged;
// empty when none does.
std::string DamageInLog(SNDFILE* file) {
    std::string log(8192, '\0');
    sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
    log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    constexpr std::string_view kMarks[] = {"Corrupted", "reports a hole"};
    std::size_t start = 0;
    while (start < log.size()) {
        const std::size_t end = std::min(log.find('\n', start), log.size());
        const std::string_view line(log.data() + start, end - start);
        for (const std::string_view mark : kMarks) {
            if (line.find(mark) != std::string_view::npos) {
                return std::string(line);
            }
        }
        start = end + 1;
    }
    return {};
}

SNDFILE* OpenSound(const std::filesystem::path& path, int mode, SF_INFO* info) {
#ifdef _WIN32
    return sf_wchar_open(path.c_str(), mode, info);
#else
    return sf_open(path.c_str(), mode, info);
#endif
}

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", s);
    return text;
}

// The rates and channel counts real recordings have; outside them the
// header is damaged.
constexpr int kLowestRate = 1000;
constexpr int kHighestRate = 768000;
constexpr int kMostChannels = 64;
// Longer than a day is no recording: a cut stream's header says so.
constexpr double kLongestSeconds = 24.0 * 3600.0;
// Two MP3 frames of padding.
constexpr sf_count_t kPaddingFrames = 2 * 1152;

}  // namespace

bool AudioConversionAvailable() {
    return true;
}

std::vector<std::string> ReadableExtensions() {
    std::vector<std::string> extensions;
    const auto add = [&extensions](std::string extension) {
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!extension.empty() &&
            std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) {
            extensions.push_back(extension);
        }
    };
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    for (int i = 0; i < count; ++i) {
        SF_FORMAT_INFO format{};
        format.format = i;
        if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &format, sizeof format) == 0 &&
            format.extension != nullptr) {
            add(format.extension);
            // Ogg files are named .ogg as often as the library's .oga.
            if (std::string(format.extension) == "oga") {
                add("ogg");
            }
        }
    }
    return extensions;
}

ConvertedSound ConvertSound(const std::filesystem::path& input, const ConvertOptions& options) {
    ConvertedSound result;
    SF_INFO info{};
    SndFile in;
    const std::string name = fileio::Utf8FromPath(input);
    in.file = OpenSound(input, SFM_READ, &info);
    if (in.file == nullptr) {
        result.failure = ConvertFailure::NotSound;
        result.error = name + ": not a sound file this build reads (" + sf_strerror(nullptr) + ")";
        return result;
    }
    if (info.channels < 1 || info.samplerate < 1) {
        result.failure = ConvertFailure::Empty;
        result.error = name + ": no channels or no sample rate";
        return result;
    }
    // A rate no recording has is a damaged header, not a sound to resample.
    if (info.samplerate < kLowestRate || info.samplerate > kHighestRate) {
        result.failure = ConvertFailure::Damaged;
        result.error =
            name + ": an impossible sample rate of " + std::to_string(info.samplerate) + " Hz";
        return result;
    }
    if (info.channels > kMostChannels) {
        result.failure = ConvertFailure::Damaged;
        result.error =
            name + ": an impossible number of channels (" + std::to_string(info.channels) + ")";
        return result;
    }
    result.sourceRate = info.samplerate;
    result.sourceChannels = info.channels;

    // The input frames that make the longest message, and a tenth of a
    // second more for the resampler's filter: nothing past them is read, so
    // the work and the memory stay bounded whatever the input's length.
    const auto rate = static_cast<sf_count_t>(info.samplerate);
    const sf_count_t keepFrames =
        static_cast<sf_count_t>(kMaxMessageSamples) * rate / kMessageRate + rate / 10 + 1;
    const auto tooLong = [&](double seconds) {
        return name + ": the sound lasts " + Seconds(seconds) +
               ", longer than the limit of 4.09 s (65532 data bytes); --trim cuts it";
    };
    // The header's length, when it gives one, refuses a long sound before
    // anything is decoded.
    if (info.frames > 0) {
        result.sourceSeconds = static_cast<double>(info.frames) / info.samplerate;
        if (result.sourceSeconds > kLongestSeconds) {
            result.failure = ConvertFailure::Damaged;
            result.error = name + ": the header gives an impossible length of " +
                           Seconds(result.sourceSeconds) + " (the file is damaged or cut short)";
            return result;
        }
        if (info.frames > keepFrames && !options.trim) {
            result.failure = ConvertFailure::TooLong;
            result.error = tooLong(result.sourceSeconds);
            return result;
        }
    }

    // Decoded in blocks, the channels averaged to one as they come.
    constexpr sf_count_t kBlockFrames = 4096;
    std::vector<float> block(static_cast<std::size_t>(kBlockFrames) * info.channels);
    std::vector<float> mono;
    sf_count_t read = 0;
    // Where the decoder first said the stream was damaged (frames decoded
    // before it), if it did.
    std::optional<sf_count_t> damagedAt;
    while (read < keepFrames) {
        const sf_count_t want = std::min(kBlockFrames, keepFrames - read);
        const sf_count_t got = sf_readf_float(in.file, block.data(), want);
        if (!damagedAt && sf_error(in.file) != SF_ERR_NO_ERROR) {
            damagedAt = read + std::max<sf_count_t>(got, 0);
        }
        if (got <= 0) {
            break;
        }
        for (sf_count_t f = 0; f < got; ++f) {
            float sum = 0;
            for (int c = 0; c < info.channels; ++c) {
                sum += block[static_cast<std::size_t>(f * info.channels + c)];
            }
            mono.push_back(sum / static_cast<float>(info.channels));
        }
        read += got;
    }
    if (info.frames <= 0) {
        result.sourceSeconds = static_cast<double>(read) / info.samplerate;
    }
    // A stream that ends before its header says, or that the decoder found
    // damaged, would make a shorter message than the recording: never that.
    // Compressed formats may give their length a few frames long (an MP3's
    // encoder padding): that much is no damage.
    const sf_count_t expected = info.frames > 0 ? std::min(info.frames, keepFrames) : read;
    if (damagedAt || read + kPaddingFrames < expected) {
        const double at = static_cast<double>(damagedAt.value_or(read)) / info.samplerate;
        result.failure = ConvertFailure::Damaged;
        result.error =
            name + ": damaged at " + Seconds(at) + " of " + Seconds(result.sourceSeconds);
        return result;
    }
    // An Ogg stream with a hole decodes on past it, and its length then
    // counts only what follows: the library's log is what tells.
    if (const std::string damage = DamageInLog(in.file); !damage.empty()) {
        result.failure = ConvertFailure::Damaged;
        result.error =
            name + ": damaged (" + damage + "); " + Seconds(result.sourceSeconds) + " of it decode";
        return result;
    }
    if (read >= keepFrames && !options.trim) {
        // The header said less than the file holds.
        if (sf_readf_float(in.file, block.data(), 1) > 0) {
            result.failure = ConvertFailure::TooLong;
            result.error = tooLong(
                std::max(result.sourceSeconds, static_cast<double>(read) / info.samplerate));
            return result;
        }
    }

    std::vector<float> resampled;
    if (info.samplerate == kMessageRate) {
        resampled = std::move(mono);
    } else {
        const double ratio = static_cast<double>(kMessageRate) / info.samplerate;
        resampled.resize(static_cast<std::size_t>(std::ceil(mono.size() * ratio)) + 16);
        std::size_t done = 0;
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        const soxr_error_t error =
            soxr_oneshot(info.samplerate, kMessageRate, 1, mono.data(), mono.size(), nullptr,
                         resampled.data(), resampled.size(), &done, nullptr, &quality, nullptr);
        if (error != nullptr) {
            result.failure = ConvertFailure::Resampling;
            result.error = name + ": resampling failed (" + error + ")";
            return result;
        }
        resampled.resize(done);
    }

    if (resampled.size() > kMaxMessageSamples) {
        if (!options.trim) {
            result.failure = ConvertFailure::TooLong;
            result.error = tooLong(static_cast<double>(resampled.size()) / kMessageRate);
            return result;
        }
        resampled.resize(kMaxMessageSamples);
    }

    float peak = 0;
    for (const float v : resampled) {
        peak = std::max(peak, std::fabs(v));
    }
    const float gain = options.normalize && peak > 0 ? 1.0F / peak : 1.0F;
    result.samples.reserve(resampled.size());
    for (const float v : resampled) {
        const float scaled = std::clamp(v * gain, -1.0F, 1.0F) * 32767.0F;
        result.samples.push_back(static_cast<std::int16_t>(std::lround(scaled)));
    }
    result.ok = true;
    return result;
}

bool WriteMessageWav(const std::filesystem::path& output, const std::vector<std::int16_t>& samples,
                     std::string& error) {
    // libsndfile makes the file's bytes in memory; the one atomic writer puts
    // them on disk (a full disk or a size limit leaves the old file whole).
    const std::string name = fileio::Utf8FromPath(output);
    MemoryFile memory;
    {
        SF_INFO info{};
        info.samplerate = kMessageRate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SF_VIRTUAL_IO io = MemoryFile::Io();
        SndFile out;
        out.file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
        if (out.file == nullptr) {
            error = name + ": could not be made (" + sf_strerror(nullptr) + ")";
            return false;
        }
        const auto count = static_cast<sf_count_t>(samples.size());
        if (sf_write_short(out.file, samples.data(), count) != count) {
            error = name + ": could not be made (" + sf_strerror(out.file) + ")";
            return false;
        }
    }
    const std::string why = fileio::WriteFileAtomically(output, memory.bytes);
    if (!why.empty()) {
        error = name + ": could not be written (" + why + ")";
        return false;
    }
    return true;
}

}  // namespace talveno::audio
