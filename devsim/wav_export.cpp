// SPDX-License-Identifier: MIT
#include "wav_export.h"

#include <algorithm>
#include <system_error>

#include "atomic_file.h"
#include "flash_memory.h"
#include "state_store.h"
#include "utf8_path.h"

namespace talveno::devsim {

namespace {

// Little-endian, low byte first, as every WAV header field is: 16 becomes 0x10, 0x00. `out` must
// already hold at + 2 bytes.
void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value) {
    out[at] = static_cast<std::uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Same order over four bytes: 8000 (0x1F40) becomes 0x40, 0x1F, 0x00, 0x00.
void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        out[at + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
    }
}

// Copies only the four letters, leaving out the literal's terminating zero.
void PutId(std::vector<std::uint8_t>& out, std::size_t at, const char (&id)[5]) {
    std::copy_n(id, 4, out.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

std::vector<std::uint8_t> StoredSamples(std::span<const std::uint8_t> sectorImage) {
    std::size_t length = sectorImage.size();
    while (length > 0 && (sectorImage[length - 1] == 0xFF || sectorImage[length - 1] == 0x00)) {
        --length;
    }
    // A trimmed length of 5 becomes 6. For a 7-byte image trimmed to 7, rounding gives 8 and the
    // next line caps it at 6.
    length += length % 2;  // a whole last sample; an odd image cannot go past its end here
    length = std::min(length, sectorImage.size() - sectorImage.size() % 2);
    return protocol::SectorSampleBytes(sectorImage.first(length));
}

std::vector<std::uint8_t> MessageWav(std::span<const std::uint8_t> samples) {
    const auto dataSize = static_cast<std::uint32_t>(samples.size());
    constexpr std::uint16_t kBlockAlign = kBitsPerSample / 8;
    std::vector<std::uint8_t> wav(kWavHeaderSize + samples.size());
    PutId(wav, kRiffIdOffset, "RIFF");
    // The RIFF size counts everything after its own 8 bytes: 44 - 8 + data = 36 + data.
    Put32(wav, kRiffSizeOffset, 36 + dataSize);
    PutId(wav, kWaveIdOffset, "WAVE");
    PutId(wav, kFmtIdOffset, "fmt ");
    Put32(wav, kFmtSizeOffset, 16);
    Put16(wav, kAudioFormatOffset, 1);  // PCM
    Put16(wav, kChannelsOffset, 1);
    Put32(wav, kSampleRateOffset, kSampleRate);
    // 8000 samples of 2 bytes give 16000 bytes per second.
    Put32(wav, kByteRateOffset, kSampleRate * kBlockAlign);
    Put16(wav, kBlockAlignOffset, kBlockAlign);
    Put16(wav, kBitsPerSampleOffset, kBitsPerSample);
    PutId(wav, kDataIdOffset, "data");
    Put32(wav, kDataSizeOffset, dataSize);
    std::copy(samples.begin(), samples.end(), wav.begin() + kWavHeaderSize);
    return wav;
}

std::string ExportMessageWav(const std::filesystem::path& stateFolder, int message,
                             const std::filesystem::path& file) {
    // Checked before the folder is touched, so a bad number is reported even when the folder is
    // missing.
    if (message < 0 || message >= kSectorCount) {
        return "no message " + std::to_string(message) + " (0..14)";
    }
    // A folder that is not there holds no message; exporting an empty one
    // would look like success.
    std::error_code error;
    if (!std::filesystem::is_directory(stateFolder, error)) {
        return "no state folder " + fileio::Utf8FromPath(stateFolder) +
               (error ? ": " + error.message() : std::string());
    }
    const StateStore store(stateFolder);
    std::vector<std::uint8_t> image;
    if (auto problem = store.loadSector(message, image); !problem.empty()) {
        return problem;
    }
    // A sector with no file loads as all 0xFF, trims to nothing, and gives a 44-byte file holding
    // only the header.
    return fileio::WriteFileAtomically(file, MessageWav(StoredSamples(image)));
}

}  // namespace talveno::devsim
