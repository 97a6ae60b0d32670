// SPDX-License-Identifier: MIT
// The build without libsndfile and libsoxr: conversion is not part of it.
#include "audio_convert.h"

namespace talveno::audio {

namespace {
constexpr const char* kNotInBuild = "audio conversion is not part of this build";
}

bool AudioConversionAvailable() {
    return false;
}

std::vector<std::string> ReadableExtensions() {
    return {};
}

ConvertedSound ConvertSound(const std::filesystem::path& /*input*/,
                            const ConvertOptions& /*options*/) {
    ConvertedSound result;
    result.failure = ConvertFailure::NotInBuild;
    result.error = kNotInBuild;
    return result;
}

bool WriteMessageWav(const std::filesystem::path& /*output*/,
                     const std::vector<std::int16_t>& /*samples*/, std::string& error) {
    error = kNotInBuild;
    return false;
}

}  // namespace talveno::audio
