// SPDX-License-Identifier: MIT
// Conversion over libsndfile (reading any format it knows, writing the WAV)
// and libsoxr (resampling).
#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "audio_convert.h"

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

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", s);
    return text;
}

}  // namespace

bool AudioConversionAvailable() {
    return true;
}

ConvertedSound ConvertSound(const std::filesystem::path& input, const ConvertOptions& options) {
    ConvertedSound result;
    SF_INFO info{};
    SndFile in;
    in.file = sf_open(input.string().c_str(), SFM_READ, &info);
    if (in.file == nullptr) {
        result.error =
            input.string() + ": not a sound file this build reads (" + sf_strerror(nullptr) + ")";
        return result;
    }
    if (info.channels < 1 || info.samplerate < 1) {
        result.error = input.string() + ": no channels or no sample rate";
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
        return input.string() + ": the sound lasts " + Seconds(seconds) +
               ", longer than the limit of 4.09 s (65532 data bytes); --trim cuts it";
    };
    // The header's length, when it gives one, refuses a long sound before
    // anything is decoded.
    if (info.frames > 0) {
        result.sourceSeconds = static_cast<double>(info.frames) / info.samplerate;
        if (info.frames > keepFrames && !options.trim) {
            result.error = tooLong(result.sourceSeconds);
            return result;
        }
    }

    // Decoded in blocks, the channels averaged to one as they come.
    constexpr sf_count_t kBlockFrames = 4096;
    std::vector<float> block(static_cast<std::size_t>(kBlockFrames) * info.channels);
    std::vector<float> mono;
    sf_count_t read = 0;
    while (read < keepFrames) {
        const sf_count_t want = std::min(kBlockFrames, keepFrames - read);
        const sf_count_t got = sf_readf_float(in.file, block.data(), want);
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
    if (read >= keepFrames && !options.trim) {
        // The header said less than the file holds.
        if (sf_readf_float(in.file, block.data(), 1) > 0) {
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
            result.error = input.string() + ": resampling failed (" + error + ")";
            return result;
        }
        resampled.resize(done);
    }

    if (resampled.size() > kMaxMessageSamples) {
        if (!options.trim) {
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
    // Written beside it and then renamed over it: a full disk or a size limit
    // leaves the old file whole.
    const std::filesystem::path temporary = output.string() + ".tmp";
    std::error_code ignored;
    {
        SF_INFO info{};
        info.samplerate = kMessageRate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SndFile out;
        out.file = sf_open(temporary.string().c_str(), SFM_WRITE, &info);
        if (out.file == nullptr) {
            error = output.string() + ": could not be created (" + sf_strerror(nullptr) + ")";
            return false;
        }
        const auto count = static_cast<sf_count_t>(samples.size());
        if (sf_write_short(out.file, samples.data(), count) != count) {
            error = output.string() + ": could not be written (" + sf_strerror(out.file) + ")";
            sf_close(out.file);
            out.file = nullptr;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code renamed;
    std::filesystem::rename(temporary, output, renamed);
    if (renamed) {
        error = output.string() + ": could not be written (" + renamed.message() + ")";
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    return true;
}

}  // namespace talveno::audio
