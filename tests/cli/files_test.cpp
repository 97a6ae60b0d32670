// SPDX-License-Identifier: MIT
// talveno-cli's file work: sound conversion (inputs made with sox), the
// configuration's JSON form, and inputs it must refuse before sending anything.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cmath>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>

#include "audio_convert.h"
#include "cli_run.h"
#include "config_file.h"
#include "config_json.h"
#include "message_files.h"
#include "wav_files.h"
#include "wav_message.h"

namespace talveno::cli {
namespace {

using testing::RunIt;
using testing::Scratch;

// The samples of an accepted message file, and the tone they hold, counted
// by upward zero crossings.
struct Judged {
    // Starts as NotRiff and is overwritten from ReadWavHeader, then from JudgeWavHeader only if
    // the read was accepted, so a read failure keeps its own verdict.
    console::WavVerdict verdict = console::WavVerdict::NotRiff;
    // The size the header's data chunk claims, taken even when the verdict is not Accepted; it is
    // not the count of bytes actually present.
    std::uint32_t dataBytes = 0;
    // Assumes 8000 samples per second: crossings per sample times 8000.
    double hertz = 0;
    // Largest absolute sample value seen over the whole data.
    int peak = 0;
    // How far the last period of the 1 kHz tone (8 samples) differs from the
    // period before it.
    int tailDrift = 0;
};

// Reads the whole file, judges its header as the console would, then decodes the samples as 16-bit
// little-endian and measures tone, peak and tail drift in one pass.
Judged Judge(const std::string& path) {
    Judged j;
    const auto bytes = testing::FileBytes(path);
    console::WavHeader header;
    // The header is judged in two steps: first whether it can be read at all, then whether its
    // fields are ones the console takes.
    j.verdict = console::ReadWavHeader(bytes, header);
    if (j.verdict == console::WavVerdict::Accepted) {
        j.verdict = console::JudgeWavHeader(header);
    }
    // Reported even for a refused header, so a caller must check the verdict before trusting it.
    j.dataBytes = header.dataSize;
    int crossings = 0;
    int previous = 0;
    // Where the samples start, as the header gives it.
    const std::size_t at = header.dataOffset;
    // Bounded by both the claimed size and what the file holds, so a short file is never read past
    // its end; an offset beyond the file gives 0 samples. Example: dataSize 16000 in a 16044-byte
    // file with offset 44 gives 8000 samples.
    const std::size_t samples =
        at < bytes.size() ? std::min<std::size_t>(header.dataSize, bytes.size() - at) / 2 : 0;
    for (std::size_t i = 0; i < samples; ++i) {
        // Low byte first, then the high byte; the cast to int16 restores the sign.
        const auto v = static_cast<std::int16_t>(bytes[at + 2 * i] | (bytes[at + 1 + 2 * i] << 8));
        // Only negative-to-non-negative steps count, one per period of a sine. At 1 kHz and 8000
        // Hz a period is 8 samples, so 8000 samples give about 1000 crossings.
        if (previous < 0 && v >= 0) {
            ++crossings;
        }
        previous = v;
        // Widened to int before abs, so a sample of -32768 gives 32768 instead of overflowing.
        j.peak = std::max(j.peak, std::abs(static_cast<int>(v)));
        // Only the last 8 samples are compared, each with the sample one 8-sample period before
        // it; i >= 8 keeps i - 8 in range for very short data. For 32766 samples that is i =
        // 32758..32765.
        if (i + 8 >= samples && i >= 8) {
            const auto before = static_cast<std::int16_t>(bytes[at + 2 * (i - 8)] |
                                                          (bytes[at + 1 + 2 * (i - 8)] << 8));
            // Both values are promoted to int, so the difference cannot overflow.
            j.tailDrift = std::max(j.tailDrift, std::abs(v - before));
        }
    }
    // Crossings divided by the length in seconds (samples / 8000). Example: 1000 crossings over
    // 8000 samples gives 1000.0 Hz; no samples gives 0.
    j.hertz = samples > 0 ? crossings * 8000.0 / static_cast<double>(samples) : 0;
    return j;
}

// One input that sox makes, the arguments given to convert, and what the conversion must give.
struct SoundCase {
    std::string name;
    std::string file;  // the input's name; its extension picks the format
    std::string sox;   // sox options for the output file
    // Length of the 1 kHz tone sox synthesizes.
    double seconds;
    // Extra arguments placed after "convert IN OUT".
    std::vector<std::string> options;
    // Expected exit code; when not 0 only the error message is checked.
    int exitCode;
    std::uint32_t dataBytes;  // of the converted message
    std::string message;      // in the error output when refused
};

// Lets googletest print a row by its name instead of its raw bytes.
void PrintTo(const SoundCase& row, std::ostream* out) {
    *out << row.name;
}

// Each SoundCase row runs as its own test.
class Conversion : public ::testing::TestWithParam<SoundCase> {};

TEST_P(Conversion, GivesAMessageTheConsoleTakesWithTheToneKept) {
    // Conversion can be left out of the build; the test is then skipped, not failed.
    if (!audio::AudioConversionAvailable()) {
        GTEST_SKIP() << "audio conversion is not part of this build";
    }
    const SoundCase& c = GetParam();
    Scratch scratch;
    const std::string in = scratch.path(c.file);
    // -n is sox's null input; the format options before the output name set how the file is
    // written, and vol 0.5 makes the tone half of full scale.
    const std::string command = "sox -n " + c.sox + " '" + in + "' synth " +
                                std::to_string(c.seconds) + " sine 1000 vol 0.5";
    // A failing sox call fails the test here, with the command shown.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string out = scratch.path("out.wav");
    // The case's options come after input and output.
    std::vector<std::string> args = {"convert", in, out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const testing::RunResult run = RunIt(args);
    // The error output is printed if the exit code is not the expected one.
    ASSERT_EQ(run.code, c.exitCode) << run.err;
    // A refused conversion only has its message checked; there is no output to judge.
    if (c.exitCode != 0) {
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        return;
    }
    const Judged j = Judge(out);
    EXPECT_EQ(j.verdict, console::WavVerdict::Accepted);
    // The file is exactly a 44-byte header and the data, with no other chunk.
    EXPECT_EQ(testing::FileBytes(out).size(), 44U + j.dataBytes);
    // Within 8 bytes (4 samples) of the expected length, so resampling may round the length a
    // little.
    EXPECT_NEAR(static_cast<double>(j.dataBytes), c.dataBytes, 8);
    // The tone must come through at 1000 Hz within 5 Hz.
    EXPECT_NEAR(j.hertz, 1000, 5);
    // --normalize must bring the peak close to full scale (32767).
    if (std::find(c.options.begin(), c.options.end(), "--normalize") != c.options.end()) {
        EXPECT_GE(j.peak, 32000);
    } else {
        // Half of full scale; the resampler may move the samples off the
        // crest, and lossy coding (Vorbis) may overshoot it a little.
        EXPECT_GE(j.peak, 14500);
        // Half of full scale is about 16383; the bounds leave room on both sides.
        EXPECT_LE(j.peak, 17700);
    }
}

// A long name in Cyrillic (over 160 bytes of UTF-8) is written under that
// name and named whole in the report, figures included.
TEST(Conversion, ALongCyrillicNameIsWrittenAndNamedWhole) {
    // Skipped when conversion is not part of the build.
    if (!audio::AudioConversionAvailable()) {
        GTEST_SKIP() << "audio conversion is not part of this build";
    }
    Scratch scratch;
    const std::string in = scratch.path("tone.wav");
    // 0.5 s of 44100 Hz stereo: at 8000 Hz mono that is 4000 samples, the 8000 data bytes the
    // report must give.
    const std::string command = "sox -n -r 44100 -c 2 -b 16 '" + in + "' synth 0.5 sine 1000";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // Each Cyrillic letter takes two bytes in UTF-8, which makes the path long.
    const std::string folder = scratch.path("Документы/Конфигурация объекта/Речевые сообщения");
    std::filesystem::create_directories(folder);
    const std::string out = folder + "/Сообщение о пожаре на складе.wav";
    // Makes sure the path really is over 160 bytes, so the long-name case is tested.
    ASSERT_GT(out.size(), 160U);
    const testing::RunResult run = RunIt({"convert", in, out});
    ASSERT_EQ(run.code, 0) << run.err;
    // The report names the output path whole, then the input format, length and result.
    EXPECT_NE(
        run.out.find(out + ": 44100 Hz, 2 channel(s), 0.50 s -> 8000 Hz mono, 8000 data bytes"),
        std::string::npos)
        << run.out;
    EXPECT_EQ(Judge(out).verdict, console::WavVerdict::Accepted);
}

// A FLAC whose header claims 2^36 - 1 samples (about 50 days at 16 kHz):
// refused from the header as the damaged file it is, before anything is
// decoded, also with --trim (which would make a 1 s message of it).
TEST(Conversion, AHeaderClaimingAnEndlessSoundIsRefusedAsDamaged) {
    // Skipped when conversion is not part of the build.
    if (!audio::AudioConversionAvailable()) {
        GTEST_SKIP() << "audio conversion is not part of this build";
    }
    Scratch scratch;
    const std::string in = scratch.path("endless.flac");
    // A real 1 s FLAC from sox; only its sample count is changed afterwards.
    const std::string command =
        "sox -n -r 16000 -c 1 -b 16 '" + in + "' synth 1.0 sine 1000 vol 0.5";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    auto bytes = testing::FileBytes(in);
    // "fLaC", the block header, then STREAMINFO: the total sample count is
    // its 36 bits from the low half of byte 13.
    constexpr std::size_t kStreamInfo = 8;
    // STREAMINFO must reach at least byte 18, so the writes below stay inside the file.
    ASSERT_GT(bytes.size(), kStreamInfo + 18);
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "fLaC");
    // The low nibble of byte 13 is the top 4 bits of the 36-bit count, and bytes 14..17 the other
    // 32. All set gives 2^36 - 1 = 68719476735 samples; at 16000 Hz that is 4294967.296 s, shown
    // as 4294967.30 s.
    bytes[kStreamInfo + 13] |= 0x0F;
    for (std::size_t i = 14; i < 18; ++i) {
        bytes[kStreamInfo + i] = 0xFF;
    }
    // Writes the altered header back over the input.
    testing_support::WriteFile(in, bytes);

    const std::string out = scratch.path("out.wav");
    // Checked once without and once with --trim, each on its own run.
    for (const bool trim : {false, true}) {
        std::vector<std::string> args = {"convert", in, out};
        if (trim) {
            args.emplace_back("--trim");
        }
        const testing::RunResult refused = RunIt(args);
        // A damaged input is a usage error, not a device error.
        EXPECT_EQ(refused.code, kExitUsage) << refused.err;
        EXPECT_NE(refused.err.find("the header gives an impossible length of 4294967.30 s"),
                  std::string::npos)
            << refused.err;
        // No output file is left after a refusal.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// --- Damaged recordings --------------------------------------------------------------
// 3.50 s of tone, then damaged as a line or a disk damages a file: never a
// shorter message, always where it broke.

struct DamageCase {
    // Row name, used as the test's name.
    std::string name;
    // The input is made by sox unless the damage is ImpossibleRate.
    std::string file;  // its extension picks the format sox writes
    // What is done to the file's bytes between 40 % and 60 % of it.
    enum class Damage { CutShort, Zeroed, Garbled, ImpossibleRate } damage;
    // A part of the error output the refusal must contain.
    std::string message;
};

// Prints a row by its name in test output.
void PrintTo(const DamageCase& row, std::ostream* out) {
    *out << row.name;
}

// Each DamageCase row runs as its own test.
class Damaged : public ::testing::TestWithParam<DamageCase> {};

TEST_P(Damaged, IsRefusedSayingWhereItBroke) {
    if (!audio::AudioConversionAvailable()) {
        GTEST_SKIP() << "audio conversion is not part of this build";
    }
    const DamageCase& c = GetParam();
    Scratch scratch;
    const std::string in = scratch.path(c.file);
    std::vector<std::uint8_t> bytes;
    // This case needs no sox: a WAV is built in memory and only its rate field changed.
    if (c.damage == DamageCase::Damage::ImpossibleRate) {
        bytes = testing_support::WavBytes(testing_support::Ramp(16000, 1));
        // Bytes 24..27 are the sample rate in a 44-byte WAV header, little-endian; FF FF FF 7F is
        // 0x7FFFFFFF.
        for (std::size_t i = 0; i < 4; ++i) {
            bytes[24 + i] = i < 3 ? 0xFF : 0x7F;  // 2147483647 Hz
        }
    } else {
        // 3.5 s of 44100 Hz mono at half scale, written in the format the extension picks.
        const std::string command = "sox -n -r 44100 -c 1 '" + in + "' synth 3.5 sine 1000 vol 0.5";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        bytes = testing::FileBytes(in);
        // Damage covers 40 % to 60 % of the file's bytes; for a 100000-byte file that is bytes
        // 40000 to 59999.
        const std::size_t from = bytes.size() * 4 / 10;
        const std::size_t to = bytes.size() * 6 / 10;
        // A fixed seed makes the garbled bytes the same on every run, so a failure can be
        // repeated.
        std::uint32_t noise = 12345;
        for (std::size_t i = from; i < to; ++i) {
            // A linear congruential step; its top byte is used below.
            noise = noise * 1664525U + 1013904223U;
            bytes[i] =
                c.damage == DamageCase::Damage::Zeroed ? 0 : static_cast<std::uint8_t>(noise >> 24);
        }
        if (c.damage == DamageCase::Damage::CutShort) {
            // Cut at the start of the damaged span, so none of the noise is left.
            bytes.resize(from);
        }
    }
    testing_support::WriteFile(in, bytes);
    const std::string out = scratch.path("out.wav");
    const testing::RunResult run = RunIt({"convert", in, out});
    // On failure the standard output is shown, to see what the program did.
    EXPECT_EQ(run.code, kExitUsage) << run.out;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // No output is written for a damaged input.
    EXPECT_FALSE(std::filesystem::exists(out));
}

// FLAC damage must be named by position; the expected text stops at "1.", so the digits after it
// may vary. Ogg damage is named by stream, and a cut-short Ogg is caught by its length check.
INSTANTIATE_TEST_SUITE_P(
    Files, Damaged,
    ::testing::Values(
        DamageCase{"FlacCutShort", "d.flac", DamageCase::Damage::CutShort, "damaged at 1."},
        DamageCase{"FlacZeroed", "d.flac", DamageCase::Damage::Zeroed, "damaged at 1."},
        DamageCase{"FlacGarbled", "d.flac", DamageCase::Damage::Garbled, "damaged at 1."},
        DamageCase{"OggCutShort", "d.ogg", DamageCase::Damage::CutShort,
                   "the header gives an impossible length"},
        DamageCase{"OggZeroed", "d.ogg", DamageCase::Damage::Zeroed, "damaged (Ogg"},
        DamageCase{"OggGarbled", "d.ogg", DamageCase::Damage::Garbled, "damaged (Ogg"},
        DamageCase{"RateOfTwoGigahertz", "fast.wav", DamageCase::Damage::ImpossibleRate,
                   "an impossible sample rate of 2147483647 Hz"}),
    [](const auto& info) { return info.param.name; });

// Cut to the limit, the tone runs on unchanged to the last sample: the
// resampler was given input beyond the cut, so its filter never ran dry.
TEST(Conversion, ATrimmedSoundKeepsItsToneToTheLastSample) {
    // Skipped when conversion is not part of the build.
    if (!audio::AudioConversionAvailable()) {
        GTEST_SKIP() << "audio conversion is not part of this build";
    }
    Scratch scratch;
    const std::string in = scratch.path("long.wav");
    // 5 s is longer than the 4.09 s limit, so --trim has to cut it.
    const std::string command =
        "sox -n -r 44100 -c 1 -b 16 '" + in + "' synth 5.0 sine 1000 vol 0.5";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string out = scratch.path("out.wav");
    // Only the exit code is checked here; the output is judged below.
    ASSERT_EQ(RunIt({"convert", in, out, "--trim"}).code, 0);
    const Judged j = Judge(out);
    // 65532 bytes is 32766 samples, the longest message there is.
    EXPECT_EQ(j.dataBytes, 65532U);
    // At 1 kHz and 8000 Hz a steady tone repeats every 8 samples, so the last period must match
    // the one before it; a filter running dry would fade the tail and raise this drift.
    EXPECT_LE(j.tailDrift, 100);
}

// A sound far longer than a message, cut with --trim: only what is kept is
// read. The file holds 2^30 samples at 192 kHz (1.6 h, 2 GiB, sparse); read
// whole, they would need gigabytes, far more than the test leaves the process.
TEST(Conversion, AHugeSoundTrimmedIsReadOnlyAsFarAsItIsKept) {
    // Skipped when conversion is not part of the build.
    if (!audio::AudioConversionAvailable()) {
        GTEST_SKIP() << "audio conversion is not part of this build";
    }
#if defined(__SANITIZE_ADDRESS__)
    // The address-space limit set below would leave the sanitizer without the space it reserves.
    GTEST_SKIP() << "the address sanitizer needs the address space this test takes away";
#endif
    Scratch scratch;
    const std::string in = scratch.path("huge.wav");
    // 2^31 bytes of data: 2^30 16-bit samples.
    constexpr std::uint32_t kDataBytes = 0x80000000U;
    // Only a header is built; the data is made by extending the file below.
    auto header = testing_support::WavBytes({}, {.sampleRate = 192000, .dataSize = kDataBytes});
    // The RIFF size is the 36 header bytes after it plus the data, written little-endian into
    // bytes 4..7.
    const std::uint32_t riff = 36 + kDataBytes;
    for (int i = 0; i < 4; ++i) {
        header[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
    }
    testing_support::WriteFile(in, header);
    // Extending the file fills it with zeros without writing them, so the 2 GiB take almost no
    // disk.
    std::filesystem::resize_file(in, header.size() + kDataBytes);

    // The first field of /proc/self/statm is the process's current virtual size in pages.
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &before), 0);
    rlimit tight = before;
    // The limit is the current size plus 512 MiB (536870912 bytes), far below the 2 GiB a full
    // read would need.
    tight.rlim_cur =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (512UL << 20);
    // From here any allocation beyond the limit fails, so reading the whole file would make the
    // conversion fail.
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
    // Called in-process, not through the CLI, so the limit applies to the conversion itself.
    const audio::ConvertedSound sound = audio::ConvertSound(in, {.trim = true});
    // The old limit is restored before any check, so googletest's reporting runs without it.
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &before), 0);
    EXPECT_TRUE(sound.ok) << sound.error;
    // A trimmed sound holds exactly the most samples a message may hold.
    EXPECT_EQ(sound.samples.size(), audio::kMaxMessageSamples);
}

// Data bytes are 2 per sample at 8000 Hz: 1.0 s gives 16000, 2.0 s 32000. The limit is 32766
// samples, 4.09575 s; 4.095875 s is 32767 samples, one over.
INSTANTIATE_TEST_SUITE_P(
    Sox, Conversion,
    ::testing::Values(
        SoundCase{"Stereo44k", "s.wav", "-r 44100 -c 2 -b 16", 1.0, {}, 0, 16000, ""},
        SoundCase{
            "EightBit", "u8.wav", "-r 22050 -c 1 -b 8 -e unsigned-integer", 1.0, {}, 0, 16000, ""},
        SoundCase{"Float", "f.wav", "-r 48000 -c 1 -b 32 -e floating-point", 2.0, {}, 0, 32000, ""},
        SoundCase{"TwentyFourBit", "24.wav", "-r 96000 -c 2 -b 24", 0.5, {}, 0, 8000, ""},
        SoundCase{"Flac", "f.flac", "-r 16000 -c 1 -b 16", 3.0, {}, 0, 48000, ""},
        SoundCase{"OggVorbis", "v.ogg", "-r 44100 -c 2", 1.0, {}, 0, 16000, ""},
        SoundCase{"AlreadyAMessageNormalized",
                  "m.wav",
                  "-r 8000 -c 1 -b 16",
                  4.0,
                  {"--normalize"},
                  0,
                  64000,
                  ""},
        SoundCase{"FiveSecondsRefused",
                  "long.wav",
                  "-r 8000 -c 1 -b 16",
                  5.0,
                  {},
                  2,
                  0,
                  "lasts 5.00 s, longer than the limit of 4.09 s"},
        // 32766 samples: the longest message there is.
        SoundCase{"ExactlyTheLimit", "limit.wav", "-r 8000 -c 1 -b 16", 4.09575, {}, 0, 65532, ""},
        SoundCase{"OneSampleOver",
                  "over.wav",
                  "-r 8000 -c 1 -b 16",
                  4.095875,
                  {},
                  2,
                  0,
                  "longer than the limit of 4.09 s"},
        SoundCase{"FiveSecondsTrimmed",
                  "long.wav",
                  "-r 44100 -c 1 -b 16",
                  5.0,
                  {"--trim"},
                  0,
                  65532,
                  ""}),
    [](const auto& info) { return info.param.name; });

// --- The configuration's JSON form ----------------------------------------------

console::ConfigRecord SampleRecord() {
    // Value-initialized, so every byte starts at zero.
    console::ConfigRecord r{};
    // A pattern of i * 7 modulo 256 gives neighbouring bytes different values, so a moved or lost
    // byte shows in the comparison.
    for (std::size_t i = 0; i < r.size(); ++i) {
        r[i] = static_cast<std::uint8_t>(i * 7);
    }
    // Enable and active flags take only on or off, set in two different patterns so that neither
    // field can be mistaken for the other.
    for (std::size_t s = 0; s < console::kConfigSensors; ++s) {
        r[console::kSenseEnOffset + s] = s % 2 == 0 ? console::kFlagOn : 0;
        r[console::kSenseActOffset + s] = s % 3 == 0 ? 0 : console::kFlagOn;
    }
    // The fixed bytes as the console writes them; everything else varies.
    r[console::kRecordTagOffset] = console::kRecordTag;
    r[console::kFillerOffset] = console::kFiller;
    r[console::kFillerOffset + 1] = console::kFiller;
    return console::OutgoingRecord(r);
}

// A .klc made from the record goes to JSON and back to .klc; the record inside must come back byte
// for byte.
TEST(ConfigJson, KlcToJsonAndBackKeepsEveryByte) {
    Scratch scratch;
    const console::ConfigRecord record = SampleRecord();
    const std::string klc = scratch.path("a.klc");
    // Encodes the record into the file form the console uses, with a date string.
    const auto bytes = console::EncodeConfigFile(record, "01.02.2026");
    testing_support::WriteFile(klc, {bytes.begin(), bytes.end()});
    ASSERT_EQ(RunIt({"config", "convert", klc, scratch.path("a.json")}).code, 0);
    ASSERT_EQ(RunIt({"config", "convert", scratch.path("a.json"), scratch.path("b.klc")}).code, 0);
    const auto back = testing::FileBytes(scratch.path("b.klc"));
    // The file written from JSON must have the full file size.
    ASSERT_EQ(back.size(), console::kConfigFileSize);
    // The record sits 128 bytes into the file.
    EXPECT_TRUE(std::equal(record.begin(), record.end(), back.begin() + 128));
    // show must also read the JSON form.
    const testing::RunResult shown = RunIt({"config", "show", scratch.path("a.json")});
    EXPECT_EQ(shown.code, 0);
    EXPECT_NE(shown.out.find("message #01: sensors  14 and 126"), std::string::npos) << shown.out;
}

// --- Bad input: refused with its reason, exit 2, nothing sent ----------------------

struct BadCase {
    // Row name, used as the test's name.
    std::string name;
    std::vector<std::string> args;  // "@x" stands for the scratch file x
    // A part of the error output the refusal must contain.
    std::string message;
};

// Prints a row by its name in test output.
void PrintTo(const BadCase& row, std::ostream* out) {
    *out << row.name;
}

// Each BadCase row runs as its own test.
class BadInput : public ::testing::TestWithParam<BadCase> {};

// Names in the folder, compared before and after a run to catch any file the program writes.
std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Replaces only the first occurrence of `from` in the sample record's JSON; if `from` is absent
// the text comes back unchanged.
std::string JsonWith(const std::string& from, const std::string& to) {
    std::string text = ConfigToJson(SampleRecord());
    const auto at = text.find(from);
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

TEST_P(BadInput, IsRefusedWithItsReasonBeforeAnyPortIsOpened) {
    Scratch scratch;
    // A text file under a .wav name, to be refused by content, not by name.
    testing::WriteText(scratch.path("text.wav"), "this is not a sound\n");
    testing_support::WriteFile(scratch.path("ok.wav"),
                               testing_support::WavBytes(testing_support::Ramp(100)));
    testing_support::WriteFile(
        scratch.path("stereo.wav"),
        testing_support::WavBytes(testing_support::Ramp(100), {.channels = 2}));
    // 150 bytes, fewer than the 200 a .klc must have.
    testing::WriteText(scratch.path("short.klc"), std::string(150, 'M'));
    // The first sensor's value becomes 300, outside 0..255.
    testing::WriteText(scratch.path("sensor.json"),
                       JsonWith("\"sensors\": [7,", "\"sensors\": [300,"));
    // An active level of 2, outside 0..1.
    testing::WriteText(scratch.path("level.json"),
                       JsonWith("\"activeLevel\": 0", "\"activeLevel\": 2"));
    // JSON cut off in the middle.
    testing::WriteText(scratch.path("broken.json"), "{ \"messages\": [");
    // Found by fuzz_config_json: a number too large for a double.
    testing::WriteText(scratch.path("huge.json"), JsonWith("\"spare\": [", "\"spare\": [1e400, "));
    // The same key appears twice in one object.
    testing::WriteText(scratch.path("twice.json"),
                       JsonWith("{\"AD1\": ", "{\"AD1\": 1, \"AD1\": "));
    // The first entry claims to be message 2, out of place.
    testing::WriteText(scratch.path("order.json"),
                       JsonWith("{\"message\": 1,", "{\"message\": 2,"));
    // A message cut short: its "data" chunk says 40000 bytes, 20000 follow.
    auto cut = testing_support::WavBytes(testing_support::Ramp(40000));
    // The header still claims all its data while the last 20000 bytes are gone.
    cut.resize(cut.size() - 20000);
    testing_support::WriteFile(scratch.path("cut.wav"), cut);
    std::error_code made;
    // A link to itself, so opening it fails with too many levels of symbolic links.
    std::filesystem::create_symlink(scratch.path("loop.wav"), scratch.path("loop.wav"), made);
    // The error_code form reports a failure here instead of throwing.
    ASSERT_FALSE(made) << made.message();
    // A directory under a .wav name.
    std::filesystem::create_directory(scratch.path("folder.wav"));
    // Opening a FIFO to read waits for a writer, so these must be refused by their file type.
    ASSERT_EQ(::mkfifo(scratch.path("fifo.wav").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(scratch.path("fifo.klc").c_str(), 0600), 0);
    // The scratch folder's own listing, after every input exists.
    const auto before = Listing(scratch.path(""));
    std::vector<std::string> args;
    // "@x" becomes the scratch path of x; text before the "@" is kept, so "1=@ok.wav" becomes "1="
    // and the full path.
    for (const std::string& a : GetParam().args) {
        std::string arg = a;
        const auto at = arg.find('@');
        if (at != std::string::npos) {
            arg = arg.substr(0, at) + scratch.path(arg.substr(at + 1));
        }
        args.push_back(arg);
    }
    // No device is behind this port: a refusal must come before it is opened.
    const testing::RunResult run = RunIt(args);
    // Every refusal here is a usage error.
    EXPECT_EQ(run.code, kExitUsage) << run.out << run.err;
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    // No attempt to open the port shows in the error output.
    EXPECT_EQ(run.err.find("Can't open"), std::string::npos) << run.err;
    // The folder is unchanged: no output and no partial file was left.
    EXPECT_EQ(Listing(scratch.path("")), before) << "a file was written";
}

// A device path that does not exist; opening it would fail.
const std::string kNoPort = "/dev/talveno-no-such-port";

// One row per kind of bad input, each with the exit and the message it must give.
INSTANTIATE_TEST_SUITE_P(
    Table, BadInput,
    ::testing::Values(
        BadCase{
            "MissingFile", {"load", "--port", kNoPort, "1=@gone.wav"}, "gone.wav: no such file"},
        BadCase{"NotAudio", {"load", "--port", kNoPort, "1=@text.wav"}, "refused: not a WAV file"},
        // A dry run checks the files as the load would.
        BadCase{"DryRunMissingFile",
                {"load", "--dry-run", "--port", kNoPort, "1=@gone.wav"},
                "gone.wav: no such file"},
        BadCase{"DryRunStereo",
                {"load", "--dry-run", "--port", kNoPort, "1=@stereo.wav"},
                "refused: not mono (--convert converts it)"},
        BadCase{"DryRunConfig",
                {"config", "write", "--dry-run", "--port", kNoPort, "@sensor.json"},
                "messages[0].sensors[0]: must be an integer 0..255"},
        BadCase{"NotAudioConverted",
                {"load", "--port", kNoPort, "1=@text.wav", "--convert"},
                "not a sound file"},
        BadCase{"StereoWithoutConvert",
                {"load", "--port", kNoPort, "1=@stereo.wav"},
                "refused: not mono (--convert converts it)"},
        BadCase{"NumberTooHigh",
                {"load", "--port", kNoPort, "15=@ok.wav"},
                "N must be a message number 0..14"},
        BadCase{"NumberNotANumber",
                {"load", "--port", kNoPort, "a=@ok.wav"},
                "N must be a message number 0..14"},
        BadCase{"NoNumber", {"load", "--port", kNoPort, "@ok.wav"}, "expected N=FILE"},
        BadCase{"NumberTwice",
                {"load", "--port", kNoPort, "3=@ok.wav", "3=@ok.wav"},
                "message 3 is given twice"},
        BadCase{"JsonFieldOutOfRange",
                {"config", "write", "--port", kNoPort, "@sensor.json"},
                "messages[0].sensors[0]: must be an integer 0..255"},
        // Each entry's number is its place: a list out of order is no record.
        BadCase{"JsonMessageOutOfPlace",
                {"config", "write", "--port", kNoPort, "@order.json"},
                "messages[1].message: must be 1 (messages in order)"},
        BadCase{"JsonLevel",
                {"config", "write", "--port", kNoPort, "@level.json"},
                "inputs[0].activeLevel: must be an integer 0..1"},
        BadCase{"JsonBroken", {"config", "show", "@broken.json"}, "not JSON"},
        BadCase{"ShortKlc",
                {"config", "write", "--port", kNoPort, "@short.klc"},
                "Неверный формат файла ! (shorter than 200 bytes)"},
        BadCase{"ConvertMissing", {"convert", "@gone.flac", "@out.wav"}, "no such file"},
        BadCase{"UnknownCommand", {"frobnicate"}, "unknown command 'frobnicate'"},
        BadCase{"UnknownConfigCommand",
                {"config", "frobnicate", "@ok.wav"},
                "unknown command 'config frobnicate'"},
        BadCase{"PortTwice",
                {"load", "--port", kNoPort, "--port", kNoPort, "1=@ok.wav"},
                "--port " + kNoPort + ": given twice"},
        BadCase{"EmptyPort", {"status", "--port", ""}, "--port: an empty port name"},
        BadCase{"JsonNumberTooLarge", {"config", "show", "@huge.json"}, "huge.json: not JSON"},
        BadCase{"JsonNumberTooLargeConverted",
                {"config", "convert", "@huge.json", "@out.klc"},
                "huge.json: not JSON"},
        BadCase{"JsonKeyTwice",
                {"config", "write", "--port", kNoPort, "@twice.json"},
                "key \"AD1\" is given twice"},
        BadCase{"SymlinkLoop",
                {"load", "--port", kNoPort, "1=@loop.wav"},
                "loop.wav: Too many levels of symbolic links"},
        BadCase{"SymlinkLoopConverted", {"convert", "@loop.wav", "@out.wav"}, "symbolic links"},
        BadCase{"OverlongPath",
                {"load", "--port", kNoPort, "1=@" + std::string(300, 'x') + ".wav"},
                "File name too long"},
        BadCase{"Folder",
                {"load", "--port", kNoPort, "1=@folder.wav"},
                "folder.wav: a directory, not a regular file"},
        BadCase{"Fifo",
                {"load", "--port", kNoPort, "1=@fifo.wav"},
                "fifo.wav: a FIFO (named pipe), not a regular file"},
        BadCase{"FifoConfig", {"config", "show", "@fifo.klc"}, "fifo.klc: a FIFO"},
        BadCase{"FifoConverted", {"convert", "@fifo.wav", "@out.wav"}, "fifo.wav: a FIFO"},
        BadCase{"CutShort",
                {"load", "--port", kNoPort, "1=@cut.wav"},
                "cut.wav: cut short: data chunk says 40000 bytes, file holds 20000"},
        BadCase{"LoadWithoutPort", {"load", "1=@ok.wav"}, "--port is required"}),
    [](const auto& info) { return info.param.name; });

// A value that fails its check must leave no .klc behind, not even a partly written one.
TEST(BadInput, AHalfWrittenRecordIsNeverWritten) {
    Scratch scratch;
    const std::string json = scratch.path("c.json");
    // A minus in front of AD2's value makes it negative.
    testing::WriteText(json, JsonWith("\"AD2\": ", "\"AD2\": -"));
    const std::string klc = scratch.path("c.klc");
    const testing::RunResult run = RunIt({"config", "convert", json, klc});
    EXPECT_EQ(run.code, kExitUsage);
    EXPECT_NE(run.err.find("thresholds.AD2: must be an integer 0..255"), std::string::npos)
        << run.err;
    // The output file must not exist after the refusal.
    EXPECT_FALSE(std::filesystem::exists(klc));
}

// A port given with --port is the one used; TALVENO_PORT only stands in for
// none given.
TEST(Ports, TheGivenPortComesBeforeTheEnvironments) {
    // Overwrites any value already set.
    ASSERT_EQ(::setenv("TALVENO_PORT", "/dev/talveno-port-from-environment", 1), 0);
    const testing::RunResult given = RunIt({"status", "--port", "/dev/talveno-port-given"});
    // With no --port, the environment's port is the only one there is.
    const testing::RunResult none = RunIt({"status"});
    ::unsetenv("TALVENO_PORT");
    // Opening a port that does not exist is a device error.
    EXPECT_EQ(given.code, kExitDevice);
    EXPECT_NE(given.err.find("Can't open /dev/talveno-port-given"), std::string::npos) << given.err;
    // The environment's port is not even named when a port is given.
    EXPECT_EQ(given.err.find("port-from-environment"), std::string::npos) << given.err;
    EXPECT_EQ(none.code, kExitDevice);
    EXPECT_NE(none.err.find("Can't open /dev/talveno-port-from-environment"), std::string::npos)
        << none.err;
}

// One N=FILE argument on its own: N in decimal digits 0..14 (leading zeros
// allowed), the file everything after the first "=".
TEST(MessageArgument, NumberInDigitsThenTheFile) {
    // The number ends at the first "=", and the file keeps any later ones: 7 and "a=b.wav".
    const MessageArgument zeros = ParseMessageArgument("007=a=b.wav");
    EXPECT_TRUE(zeros.ok);
    EXPECT_EQ(zeros.number, 7);
    EXPECT_EQ(zeros.file, "a=b.wav");
    // 14 is the highest message number taken.
    EXPECT_EQ(ParseMessageArgument("14=x").number, 14);
    // Refused: a sign, a leading space, a non-digit, 15, "-0", an empty file, an empty number, no
    // "=", and an empty argument.
    for (const std::string refused : {"+1=x.wav", " 1=x.wav", "$E=x.wav", "15=x.wav", "-0=x.wav",
                                      "3=", "=x.wav", "x.wav", ""}) {
        const MessageArgument parsed = ParseMessageArgument(refused);
        EXPECT_FALSE(parsed.ok) << refused;
        // Each error starts with the argument quoted, then ": ".
        EXPECT_TRUE(parsed.error.starts_with("'" + refused + "': ")) << parsed.error;
    }
}

}  // namespace
}  // namespace talveno::cli
