// SPDX-License-Identifier: MIT
// The device image: what goes in comes out, and any damage refuses the whole
// image with its reason.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config_page_model.h"
#include "device_image.h"
#include "image_file.h"
#include "wav_files.h"

namespace talveno::image {
namespace {

using testing_support::Ramp;
using testing_support::WavBytes;

// A record whose every field differs from its neighbours', as the
// configuration page would send it.
protocol::ConfigRecord SiteRecord() {
    // The 15 entries of each table differ from their neighbours: the two sensor tables run 1..15
    // and 15..1, and the enable and action flags repeat every third and every second entry, so a
    // table read into the wrong place or shifted by one would not compare equal.
    protocol::DeviceConfig config;
    for (std::size_t i = 0; i < 15; ++i) {
        config.messSensor1[i] = static_cast<std::uint8_t>(i + 1);
        config.messSensor2[i] = static_cast<std::uint8_t>(15 - i);
        config.senseEn[i] = i % 3 == 0 ? 0 : 15;
        config.senseAct[i] = i % 2 == 0 ? 15 : 0;
    }
    config.adcThreshold = {17, 230};
    // GivesBackWhatWentIn compares this record byte for byte, and one damage case looks for the
    // first threshold's 17 in the image's description text.
    return console::RecordThroughPage(protocol::EncodeConfig(config));
}

DeviceImage SiteImage() {
    DeviceImage image;
    image.config = SiteRecord();
    // Numbers 0, 3 and 14, with an ASCII name, a Cyrillic name and note, and one with no name,
    // note or source file; the sound data are 4000, 3001 (odd) and 65532 long.
    image.messages.push_back({0, "fire", "", "fire.wav", WavBytes(Ramp(4000, 1))});
    image.messages.push_back({3, "дверь", "второй этаж", "door.wav", WavBytes(Ramp(3001, 2))});
    image.messages.push_back({14, "", "", "", WavBytes(Ramp(65532, 3))});
    return image;
}

// A helper that returns a value cannot use ASSERT_TRUE, so a failed encoding is only reported
// here, and the caller goes on with whatever bytes came back.
std::vector<std::uint8_t> Encoded(const DeviceImage& image) {
    const ImageEncoding encoded = EncodeImage(image);
    EXPECT_TRUE(encoded.ok) << encoded.error;
    return encoded.bytes;
}

TEST(DeviceImage, GivesBackWhatWentIn) {
    const DeviceImage image = SiteImage();
    const std::vector<std::uint8_t> bytes = Encoded(image);
    const ImageDecoding decoded = DecodeImage(bytes);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.version, kImageVersion);
    // The digest reported is that of all the bytes read, so it can be checked against a hash of
    // the file taken by any other means.
    EXPECT_EQ(decoded.fileDigest, Sha256Of(bytes));
    EXPECT_EQ(decoded.image.config, image.config);
    ASSERT_EQ(decoded.image.messages.size(), image.messages.size());
    for (std::size_t i = 0; i < image.messages.size(); ++i) {
        const ImageMessage& in = image.messages[i];
        const ImageMessage& out = decoded.image.messages[i];
        EXPECT_EQ(out.number, in.number);
        EXPECT_EQ(out.name, in.name);
        EXPECT_EQ(out.note, in.note);
        EXPECT_EQ(out.sourceFile, in.sourceFile);
        EXPECT_EQ(out.sound, in.sound);
    }
    // Made again from what was read, it is the same file: an image can be
    // opened and saved without a change showing in version control.
    EXPECT_EQ(Encoded(decoded.image), bytes);
}

TEST(DeviceImage, SoundSectorIsTheLoadsSectorAndMessageWavIsTheSameSound) {
    // An odd length checks the padding: the image's sector for this WAV must equal the one the
    // load builds from the bare data, and MessageWav must wrap that data into a WAV that
    // SoundRefusal accepts with an empty reason and that yields the same sector.
    const std::vector<std::uint8_t> data = Ramp(3001, 5);  // odd: padded
    const auto sector = SoundSector(WavBytes(data));
    ASSERT_TRUE(sector);
    EXPECT_EQ(*sector, *protocol::BuildSectorImage(data));
    const std::vector<std::uint8_t> wav = MessageWav(data);
    EXPECT_EQ(SoundRefusal(wav), "");
    EXPECT_EQ(*SoundSector(wav), *sector);
}

// Where a change lands, and the reason the reader must give for it.
struct Damage {
    const char* what;
    // change edits the encoded bytes in place; reason need only appear somewhere in the reader's
    // error.
    std::function<void(std::vector<std::uint8_t>&)> change;
    const char* reason;
};

// Assumes the sounds lie back to back just before the trailer, in message order, and steps back
// from the trailer over each message's whole sound from the last down to index. For index 2 that
// is the file size less the trailer less message 14's WAV; the sizes come from SiteImage, so bytes
// must be encoded from it.
std::size_t SoundStart(const std::vector<std::uint8_t>& bytes, int index) {
    const DeviceImage image = SiteImage();
    std::size_t at = bytes.size() - kTrailerSize;
    for (std::size_t i = image.messages.size(); i-- > static_cast<std::size_t>(index);) {
        at -= image.messages[i].sound.size();
    }
    return at;
}

TEST(DeviceImage, RefusesDamageWithItsReason) {
    const Damage damages[] = {
        {"a sample of message 03 changed", [](auto& b) { b[SoundStart(b, 1) + 100] ^= 0x01; },
         "message 03 (дверь): its sound was changed"},
        {"the last sound cut short", [](auto& b) { b.resize(SoundStart(b, 2) + 10); },
         "message 14: its sound is missing or cut short"},
        {"its own SHA-256 cut off", [](auto& b) { b.resize(b.size() - kTrailerSize); },
         "its own SHA-256 at the end is missing"},
        {"an unknown version", [](auto& b) { b[kVersionOffset] = 2; },
         "format version 2 is not known (this program reads version 1)"},
        {"another file", [](auto& b) { b[1] = 'X'; }, "not a device image"},
        {"a line end converted", [](auto& b) { b.insert(b.begin() + 7, 0x0D); },
         "not a device image"},
        {"a threshold changed in the description",
         [](auto& b) {
             const std::string text(b.begin(), b.end());
             // The searched text is nine characters long, so +8 lands on the '7'; making it '8'
             // leaves valid text with a threshold of 18, which only the file's own SHA-256
             // catches.
             b[text.find("\"AD1\": 17") + 8] = '8';
         },
         "its own SHA-256 does not match"},
        {"a byte added at the end", [](auto& b) { b.push_back(0); },
         "damaged: 1 bytes more than its description lists"},
        {"the description's size", [](auto& b) { b[kDescriptionSizeOffset + 3] = 0x7F; },
         "the description's size"},
        {"nothing but a header", [](auto& b) { b.resize(kDescriptionOffset); },
         "not a device image"},
    };
    // Each case starts from a fresh encoding, so no damage adds to another's.
    for (const Damage& d : damages) {
        std::vector<std::uint8_t> bytes = Encoded(SiteImage());
        d.change(bytes);
        const ImageDecoding decoded = DecodeImage(bytes);
        EXPECT_FALSE(decoded.ok) << d.what;
        EXPECT_NE(decoded.error.find(d.reason), std::string::npos)
            << d.what << ": " << decoded.error;
        EXPECT_TRUE(decoded.image.messages.empty()) << d.what << ": nothing half taken";
    }
}

// Any one byte changed and any end cut off is refused: nothing in the file
// goes unchecked.
TEST(DeviceImage, RefusesEveryChangedByteAndEveryCut) {
    DeviceImage small;
    small.config = SiteRecord();
    small.messages.push_back({2, "n", "", "", WavBytes(Ramp(600, 9))});
    const std::vector<std::uint8_t> bytes = Encoded(small);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        std::vector<std::uint8_t> changed = bytes;
        // Flipping bit 0x20 changes every byte to another value; the cut keeps the first at bytes,
        // from the empty file up to all but the last byte.
        changed[at] ^= 0x20;
        EXPECT_FALSE(DecodeImage(changed).ok) << "byte " << at << " changed";
        EXPECT_FALSE(DecodeImage(std::span(bytes).first(at)).ok) << "cut at " << at;
    }
}

TEST(DeviceImage, WriterRefusesWhatTheReaderWouldRefuse) {
    DeviceImage outOfOrder = SiteImage();
    // The swap puts message 03 before message 00.
    std::swap(outOfOrder.messages[0], outOfOrder.messages[1]);
    EXPECT_NE(EncodeImage(outOfOrder).error.find("ascending"), std::string::npos);

    DeviceImage stereo = SiteImage();
    stereo.messages[1].sound = WavBytes(Ramp(400), {.channels = 2});
    EXPECT_NE(EncodeImage(stereo).error.find("message 03 (дверь): not a sound the device takes"),
              std::string::npos);

    DeviceImage cut = SiteImage();
    // The data chunk claims 800 bytes while holding 400.
    cut.messages[0].sound = WavBytes(Ramp(400), {.dataSize = 800});
    EXPECT_NE(EncodeImage(cut).error.find("cut short"), std::string::npos);

    DeviceImage notText = SiteImage();
    notText.messages[0].name = "\xFF\xFE";
    EXPECT_EQ(EncodeImage(notText).error, "a name or note is not UTF-8 text");
}

class ImageFile : public ::testing::Test {
protected:
    void SetUp() override {
        // A directory per test, named with the test and this fixture's address, keeps tests apart;
        // TearDown removes it without throwing if that fails.
        dir_ = std::filesystem::temp_directory_path() /
               ("talveno-image-test-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::filesystem::path dir_;
};

TEST_F(ImageFile, WrittenAndReadBackWithTheFilesDigest) {
    const std::filesystem::path path = dir_ / "site.tvimg";
    Sha256Digest digest{};
    ASSERT_EQ(WriteImageFile(path, SiteImage(), &digest), "");
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(digest, Sha256Of(bytes));
    const ImageDecoding read = ReadImageFile(path);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.fileDigest, digest);
    EXPECT_EQ(read.image.messages.size(), 3u);
}

TEST_F(ImageFile, RefusesALargeFileBeforeReadingItAndWhatIsNoFile) {
    const std::filesystem::path huge = dir_ / "huge.tvimg";
    std::ofstream(huge).put('x');
    std::filesystem::resize_file(huge, kMaxImageBytes + 1);
    EXPECT_NE(ReadImageFile(huge).error.find("larger than a device image can be"),
              std::string::npos);
    EXPECT_FALSE(ReadImageFile(dir_).ok);
    EXPECT_FALSE(ReadImageFile(dir_ / "missing.tvimg").ok);
    // A writer's refusal names the file and leaves nothing behind.
    DeviceImage bad = SiteImage();
    // 20 lies outside the message numbers 0..14.
    bad.messages[0].number = 20;
    EXPECT_NE(WriteImageFile(dir_ / "bad.tvimg", bad).find("bad.tvimg: message 20"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "bad.tvimg"));
}

}  // namespace
}  // namespace talveno::image
