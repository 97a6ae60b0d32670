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
    result.sourceSeconds = static_cast<double>(info.frames) / info.samplerate;

    // Whole file as float frames, then the channels averaged to one.
    std::vector<float> frames(static_cast<std::size_t>(info.frames) * info.channels);
    const sf_count_t got = sf_readf_float(in.file, frames.data(), info.frames);
    std::vector<float> mono(static_cast<std::size_t>(std::max<sf_count_t>(got, 0)));
    for (std::size_t f = 0; f < mono.size(); ++f) {
        float sum = 0;
        for (int c = 0; c < info.channels; ++c) {
            sum += frames[f * info.channels + c];
        }
        mono[f] = sum / static_cast<float>(info.channels);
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
            result.error = input.string() + ": the sound lasts " +
                           Seconds(static_cast<double>(resampled.size()) / kMessageRate) +
                           ", longer than the limit of 4.09 s (65532 data bytes); --trim cuts it";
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
