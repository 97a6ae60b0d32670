// SPDX-License-Identifier: MIT
#include "image_file.h"

#include <fstream>
#include <vector>

#include "atomic_file.h"
#include "regular_file_check.h"
#include "utf8_path.h"

namespace talveno::image {

// Each refusal returns a default ImageDecoding with only its error set, and that error starts with
// the file's name. A decoder's own error gets the same prefix near the end.
ImageDecoding ReadImageFile(const std::filesystem::path& path) {
    ImageDecoding refused;
    const std::string name = fileio::Utf8FromPath(path);
    const fileio::FileCheck check = fileio::CheckRegularFile(path);
    if (!check.ok) {
        refused.error = name + ": " + check.reason;
        return refused;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        refused.error = name + ": cannot be opened";
        return refused;
    }
    // Seeking to the end and back gives the size before any byte is read, so an oversized file is
    // refused without allocating a buffer.
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    // tellg gives -1 on failure, and a failed seek leaves the stream false.
    if (size < 0 || !file) {
        refused.error = name + ": cannot be read";
        return refused;
    }
    // Nothing larger is taken in: the size is known before the bytes are.
    if (static_cast<std::uintmax_t>(size) > kMaxImageBytes) {
        refused.error = name + ": larger than a device image can be (" +
                        std::to_string(kMaxImageBytes) + " bytes)";
        return refused;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A short read, such as from a file that shrank after its size was taken, is refused rather
    // than decoded with zero-filled bytes at the end.
    if (file.gcount() != static_cast<std::streamsize>(bytes.size())) {
        refused.error = name + ": cannot be read whole";
        return refused;
    }
    ImageDecoding decoded = DecodeImage(bytes);
    // The prefix is added only on failure, so a success passes through unchanged.
    if (!decoded.ok) {
        decoded.error = name + ": " + decoded.error;
    }
    return decoded;
}

std::string WriteImageFile(const std::filesystem::path& path, const DeviceImage& image,
                           Sha256Digest* digest) {
    const ImageEncoding encoded = EncodeImage(image);
    if (!encoded.ok) {
        return fileio::Utf8FromPath(path) + ": " + encoded.error;
    }
    const std::string why = fileio::WriteFileAtomically(path, encoded.bytes);
    if (!why.empty()) {
        return fileio::Utf8FromPath(path) + ": could not be written (" + why + ")";
    }
    // The digest is taken only after the atomic write succeeded, so a failed encode or write
    // leaves *digest untouched.
    if (digest != nullptr) {
        *digest = Sha256Of(encoded.bytes);
    }
    return {};
}

}  // namespace talveno::image
