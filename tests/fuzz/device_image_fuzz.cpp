// SPDX-License-Identifier: MIT
// The device image reader on any bytes.
//
// Properties: it takes an image or refuses it with a reason, never an
// exception or a read past the bytes; an image taken holds nothing the
// writer would refuse, and written again it reads as the same image.
#include <cstddef>
#include <cstdint>
#include <span>

#include "device_image.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace talveno::image;
    const ImageDecoding read = DecodeImage(std::span(data, size));
    if (!read.ok) {
        FUZZ_CHECK(!read.error.empty());
        FUZZ_CHECK(read.image.messages.empty());
        return 0;
    }
    const ImageEncoding again = EncodeImage(read.image);
    FUZZ_CHECK(again.ok);
    const ImageDecoding back = DecodeImage(again.bytes);
    FUZZ_CHECK(back.ok);
    FUZZ_CHECK(back.image.config == read.image.config);
    FUZZ_CHECK(back.image.messages.size() == read.image.messages.size());
    for (std::size_t i = 0; i < back.image.messages.size(); ++i) {
        FUZZ_CHECK(back.image.messages[i].number == read.image.messages[i].number);
        FUZZ_CHECK(back.image.messages[i].sound == read.image.messages[i].sound);
        FUZZ_CHECK(back.image.messages[i].name == read.image.messages[i].name);
    }
    return 0;
}
