// SPDX-License-Identifier: MIT
// The device image (.tvimg): one file with everything a device gets, its
// configuration record and its voice messages, each sound with its SHA-256,
// an optional name and note. docs/device-image.md describes the layout and
// why it is our own.
//
//   offset 0   magic, 10 bytes: 89 'T' 'V' 'I' 'M' 'G' 0D 0A 1A 0A
//   offset 10  format version, 16 bits little-endian (1)
//   offset 12  description size D, 32 bits little-endian (at most 64 KiB)
//   offset 16  the description: D bytes of UTF-8 JSON
//   then       each message's sound (a WAV file), in the description's order
//   last       32 bytes: SHA-256 of every byte before them
//
// Reading refuses the whole image with its reason, never a part of it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "config_page_model.h"
#include "flash_layout.h"
#include "sha256.h"

namespace talveno::image {

inline constexpr std::array<std::uint8_t, 10> kImageMagic = {0x89, 'T',  'V',  'I',  'M',
                                                             'G',  0x0D, 0x0A, 0x1A, 0x0A};
inline constexpr std::size_t kVersionOffset = 10;
inline constexpr std::size_t kDescriptionSizeOffset = 12;
inline constexpr std::size_t kDescriptionOffset = 16;
inline constexpr std::size_t kTrailerSize = 32;  // the file's SHA-256
inline constexpr std::uint16_t kImageVersion = 1;

// Bounds a reader holds to before it takes anything in.
inline constexpr std::size_t kMaxDescriptionBytes = 64 * 1024;
inline constexpr std::size_t kMaxSoundBytes = 1024 * 1024;  // one WAV file
inline constexpr std::size_t kMaxTextBytes = 1024;          // a name or a note
inline constexpr std::size_t kMaxImageBytes = kDescriptionOffset + kMaxDescriptionBytes +
                                              protocol::kSectorCount * kMaxSoundBytes +
                                              kTrailerSize;

struct ImageMessage {
    int number = 0;          // 0..14, the message's sector
    std::string name;        // optional, as the user gave it
    std::string note;        // optional
    std::string sourceFile;  // the file it was made from, its name only
    // A WAV file the device takes as it stands (16 bit, 8000 Hz, mono, at
    // most 65532 data bytes, not cut short).
    std::vector<std::uint8_t> sound;
};

struct DeviceImage {
    protocol::ConfigRecord config{};
    std::vector<ImageMessage> messages;  // numbers ascending, each at most once
};

// Why a sound cannot go into an image; empty when it can.
[[nodiscard]] std::string SoundRefusal(std::span<const std::uint8_t> wav);

// The sector the device is to hold for a sound SoundRefusal() takes.
[[nodiscard]] std::unique_ptr<protocol::SectorImage> SoundSector(std::span<const std::uint8_t> wav);

// A canonical 44-byte-header WAV file of `samples` (little-endian 16-bit
// sample bytes, as a WAV file's data chunk holds them).
[[nodiscard]] std::vector<std::uint8_t> MessageWav(std::span<const std::uint8_t> samples);

struct ImageEncoding {
    bool ok = false;
    std::vector<std::uint8_t> bytes;
    std::string error;  // a message number out of place, a sound refused, ...
};

[[nodiscard]] ImageEncoding EncodeImage(const DeviceImage& image);

struct ImageDecoding {
    bool ok = false;
    DeviceImage image;
    std::uint16_t version = 0;
    Sha256Digest fileDigest{};  // of the whole file, as sha256sum gives it
    std::string error;          // why the image was refused as a whole
};

// Never reads past `bytes`; takes an image only when every part is whole.
[[nodiscard]] ImageDecoding DecodeImage(std::span<const std::uint8_t> bytes);

// "03" for message 3, "03 (fire)" when it has a name.
[[nodiscard]] std::string MessageLabel(const ImageMessage& message);

}  // namespace talveno::image
