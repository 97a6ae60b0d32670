// SPDX-License-Identifier: MIT
// Any sound a well-kept audio library reads, made into a voice message the
// device takes: mono, 8000 Hz, 16-bit PCM, at most 65532 data bytes. Shared by
// talveno-cli and the console; no Qt.
// One implementation over libsndfile and libsoxr; a build without them has
// one that says so.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "flash_layout.h"

namespace talveno::audio {

inline constexpr int kMessageRate = static_cast<int>(protocol::kMessageSampleRate);
inline constexpr std::size_t kMaxMessageSamples =
    protocol::kMaxMessageBytes / (protocol::kMessageBitsPerSample / 8);

struct ConvertOptions {
    bool normalize = false;  // scale the loudest sample to full scale
    bool trim = false;       // cut a longer sound to the limit instead of refusing it
};

// Why a sound was not converted, for a caller that words it for its user.
enum class ConvertFailure { None, NotInBuild, NotSound, Empty, Damaged, TooLong, Resampling };

struct ConvertedSound {
    bool ok = false;
    ConvertFailure failure = ConvertFailure::None;
    std::string error;                  // why not, when !ok
    std::vector<std::int16_t> samples;  // mono, 8000 Hz
    double sourceSeconds = 0;           // the input's length
    int sourceRate = 0;
    int sourceChannels = 0;
};

// False in a build without the audio libraries.
[[nodiscard]] bool AudioConversionAvailable();
// The file name extensions of the sound formats this build reads ("wav",
// "flac", "mp3", ...), lower case, without the dot; none without the audio
// libraries.
[[nodiscard]] std::vector<std::string> ReadableExtensions();

[[nodiscard]] ConvertedSound ConvertSound(const std::filesystem::path& input,
                                          const ConvertOptions& options);

// A canonical 44-byte-header WAV file of `samples` (mono, 8000 Hz, 16 bit).
[[nodiscard]] bool WriteMessageWav(const std::filesystem::path& output,
                                   const std::vector<std::int16_t>& samples, std::string& error);

}  // namespace talveno::audio
