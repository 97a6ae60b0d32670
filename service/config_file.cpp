// SPDX-License-Identifier: MIT
#include "config_file.h"

#include <algorithm>
#include <fstream>

#include "regular_file.h"

namespace talveno::console {

// The zeroed array gives the signature's terminator at 61 and the zero padding. The date is cut to
// 62 characters, so its copy ends by byte 125 and 126 stays zero. The record is sealed with the
// tag and version marks only, not the filler mark that PageToConfig adds.
ConfigFileBytes EncodeConfigFile(const ConfigRecord& edited, std::string_view dateText) {
    ConfigFileBytes file{};
    std::copy(kFileSignature.begin(), kFileSignature.end(), file.begin() + kSignatureOffset);
    const std::string_view date = dateText.substr(0, kDateTextCapacity);
    std::copy(date.begin(), date.end(), file.begin() + kDateTextOffset);
    file[kFormatMarkOffset] = kFormatMark;

    const ConfigRecord record =
        protocol::SealRecord(edited, protocol::kMarkTag | protocol::kMarkVersion);
    std::copy(record.begin(), record.end(), file.begin() + kFileRecordOffset);
    return file;
}

ConfigFileContent DecodeConfigFile(std::span<const std::uint8_t> bytes) {
    ConfigFileContent content;
    // Returns the default content, with the TooShort verdict and a zero record.
    if (bytes.size() < kConfigFileSize) {
        return content;
    }
    // Only these two bytes decide; the rest of the header is not checked.
    if (bytes[kFormatMarkOffset] != kFormatMark ||
        bytes[kSignatureVersionOffset] != kSignatureVersion) {
        content.verdict = ConfigFileVerdict::WrongMarks;
        return content;
    }
    std::copy_n(bytes.begin() + kFileRecordOffset, kConfigRecordSize, content.record.begin());
    content.verdict = ConfigFileVerdict::Accepted;
    return content;
}

ConfigFileRead ReadConfigFile(const std::filesystem::path& path) {
    ConfigFileRead result;
    std::ifstream file = OpenRegularFile(path);
    if (!file.is_open()) {
        return result;
    }
    ConfigFileBytes bytes{};
    // A file shorter than 200 bytes only sets eof and fail, not bad. It still reaches the decoder
    // with gcount bytes. For example, a 150-byte file gives got = 150 and the TooShort verdict.
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (file.bad()) {
        return result;  // opened but unreadable (a folder, a failing disk): as not opened
    }
    result.opened = true;
    // A negative gcount is clamped to zero, which the decoder then reports as TooShort.
    const auto got = static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0));
    result.content = DecodeConfigFile(std::span(bytes).first(got));
    return result;
}

}  // namespace talveno::console
