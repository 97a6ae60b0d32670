// SPDX-License-Identifier: MIT
// talveno-cli's device images: made from files and given back as those
// files, refused when damaged, and written into a device by `program` with
// exactly the requests `load` and `config write` send.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "audio_convert.h"
#include "cli_run.h"
#include "config_file.h"
#include "config_files.h"
#include "device_image.h"
#include "device_ops.h"
#include "golden_records.h"
#include "image_file.h"
#include "link_frame.h"
#include "quick_erase.h"
#include "request_table.h"
#include "run_ahead.h"
#include "sha256.h"
#include "simulator.h"
#include "wav_files.h"
#include "wav_message.h"

namespace talveno::cli {
namespace {

using namespace std::chrono_literals;
using testing::FileBytes;
using testing::RunAhead;
using testing::RunIt;
using testing::Scratch;
using testing_support::QuickErase;
using testing_support::Ramp;
using testing_support::WavBytes;
using testing_support::WriteFile;

// A site: the odd .klc record and three messages, one of them with a LIST
// chunk before its sound as editors write it.
struct Site {
    // Writes the four inputs the tests share into the scratch folder; the image path is only named
    // here, so a test can check that no command left a file there.
    explicit Site(const Scratch& scratch)
        : klc(scratch.path("site.klc")),
          fire(scratch.path("fire.wav")),
          door(scratch.path("door.wav")),
          level(scratch.path("level.wav")),
          image(scratch.path("site.tvimg")) {
        // The .klc starts as an encoded empty configuration. The odd record is then copied over it
        // at kFileRecordOffset, so the file holds the record the tests later compare with
        // OddRecordOnTheWire.
        console::ConfigFileBytes bytes = console::EncodeConfigFile({}, "01.01.2026");
        const auto odd = testing_support::OddFileRecord();
        std::copy(odd.begin(), odd.end(), bytes.begin() + console::kFileRecordOffset);
        WriteFile(klc, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        WriteFile(fire, WavBytes(Ramp(12000, 3)));
        std::vector<std::uint8_t> withList = WavBytes(Ramp(5001, 4));
        const std::vector<std::uint8_t> list = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'};
        // The 12-byte chunk is 'LIST', a little-endian size of 4, then 'INFO'. It goes in at
        // offset 36, ahead of the sound as the Site comment describes.
        withList.insert(withList.begin() + 36, list.begin(), list.end());
        // The low byte of the little-endian RIFF size at offset 4 grows by the 12 inserted bytes,
        // so the RIFF size still covers the longer file.
        withList[4] = static_cast<std::uint8_t>(withList[4] + list.size());
        WriteFile(door, withList);
        // Message 14 is the highest number, so its sound lies last in the image; the damage test
        // relies on that to hit its samples.
        WriteFile(level, WavBytes(Ramp(65532, 5)));
    }
    // The arguments are given out of numeric order (7, 0, 14). The show test expects the image to
    // list them as 0, 7, 14.
    std::vector<std::string> messages() const { return {"7=" + door, "0=" + fire, "14=" + level}; }
    std::string klc, fire, door, level, image;
};

// Each output line must be one complete JSON document; a line that does not parse throws, and the
// test fails.
std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> records;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        records.push_back(nlohmann::json::parse(line));
    }
    return records;
}

// The frames sent, from --trace: command, size and every byte, without the
// port and the time.
std::vector<std::string> SentFrames(const std::string& trace) {
    // Only lines with " -> " are kept, which are the outgoing frames. Text before the arrow is
    // dropped, so traces from different ports and times compare equal.
    std::vector<std::string> sent;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        const auto arrow = line.find(" -> ");
        if (arrow != std::string::npos) {
            sent.push_back(line.substr(arrow));
        }
    }
    return sent;
}

// Runs create, check, show (JSON and text) and extract on one image. Each later step reads the
// file the first step wrote.
TEST(Image, MadeFromFilesIsShownCheckedAndExtractedAsThoseFiles) {
    Scratch scratch;
    const Site site(scratch);
    std::vector<std::string> create = {"image", "create", site.image, "--config", site.klc};
    for (const std::string& m : site.messages()) {
        create.push_back(m);
    }
    // Names and notes are keyed by message number and must come back as the same UTF-8 text.
    create.insert(create.end(), {"--name", "0=Пожар", "--note", "7=вход, 2 этаж"});
    const testing::RunResult made = RunIt(create);
    ASSERT_EQ(made.code, 0) << made.err;
    // The digest covers the whole image file. Create must print this same value, and show reports
    // it under "sha256".
    const std::string digest = image::DigestHex(image::Sha256Of(FileBytes(site.image)));
    EXPECT_NE(made.out.find("3 messages and the configuration, SHA-256 " + digest),
              std::string::npos)
        << made.out;

    const testing::RunResult check = RunIt({"image", "check", site.image});
    EXPECT_EQ(check.code, 0) << check.err;
    EXPECT_NE(check.out.find("whole"), std::string::npos);

    const testing::RunResult shown = RunIt({"image", "show", site.image, "--json"});
    ASSERT_EQ(shown.code, 0) << shown.err;
    const auto records = JsonLines(shown.out);
    ASSERT_EQ(records.size(), 1u);
    const nlohmann::json& img = records.front();
    EXPECT_EQ(img["version"], 1);
    EXPECT_EQ(img["sha256"], digest);
    // Index 0 is message 0 and index 1 is message 7, whatever order the arguments came in.
    ASSERT_EQ(img["messages"].size(), 3u);
    EXPECT_EQ(img["messages"][0]["name"], "Пожар");
    EXPECT_EQ(img["messages"][1]["message"], 7);
    EXPECT_EQ(img["messages"][1]["note"], "вход, 2 этаж");
    EXPECT_EQ(img["messages"][1]["file"], "door.wav");
    EXPECT_EQ(img["messages"][1]["dataBytes"], 5001);
    // The per-message digest is that of the source file, LIST chunk included, not only its
    // samples.
    EXPECT_EQ(img["messages"][1]["sha256"],
              image::DigestHex(image::Sha256Of(FileBytes(site.door))));
    EXPECT_EQ(img["configuration"]["thresholds"]["AD1"], 128);

    const testing::RunResult text = RunIt({"image", "show", site.image});
    EXPECT_EQ(text.code, 0);
    // The text form gives the number as two digits, the name in brackets, the file name, the byte
    // count and the length in seconds.
    EXPECT_NE(text.out.find("message 00 (Пожар): fire.wav, 12000 data bytes, 0.75 s"),
              std::string::npos)
        << text.out;

    const std::string folder = scratch.path("out");
    const testing::RunResult extracted = RunIt({"image", "extract", site.image, folder});
    ASSERT_EQ(extracted.code, 0) << extracted.err;
    // Extracted files must equal the originals byte for byte, so the door file keeps its LIST
    // chunk and RIFF size.
    EXPECT_EQ(FileBytes(folder + "/00.wav"), FileBytes(site.fire));
    EXPECT_EQ(FileBytes(folder + "/07.wav"), FileBytes(site.door));
    EXPECT_EQ(FileBytes(folder + "/14.wav"), FileBytes(site.level));
    // Extract prints each message as "number=path", the same form create and load take.
    EXPECT_NE(extracted.out.find("7=" + folder + "/07.wav"), std::string::npos);
    // The extracted configuration is JSON. Read back and turned into its wire form, it must match
    // the record copied into the .klc.
    const RecordRead config = ReadRecordFile(folder + "/config.json");
    ASSERT_TRUE(config.ok) << config.error;
    EXPECT_EQ(RecordToWrite(config.record), testing_support::OddRecordOnTheWire());

    // Nothing is written over.
    const testing::RunResult again = RunIt({"image", "extract", site.image, folder});
    // Running extract a second time into a folder it already filled fails with the usage code and
    // writes nothing.
    EXPECT_EQ(again.code, kExitUsage);
    EXPECT_NE(again.err.find("already there; nothing extracted"), std::string::npos);
}

// Each case adds one bad argument set to the same create. It must fail with the usage code, print
// the given reason, and leave no image file behind.
TEST(Image, CreateRefusesWhatLoadRefuses) {
    Scratch scratch;
    const Site site(scratch);
    const std::string stereo = scratch.path("stereo.wav");
    // Two channels make the file one the device will not take unless --convert is given.
    WriteFile(stereo, WavBytes(Ramp(800), {.channels = 2}));
    const struct {
        std::vector<std::string> arguments;
        const char* reason;
    } cases[] = {
        {{"--config", site.klc, "3=" + stereo}, "refused: not mono (--convert converts it)"},
        {{"--config", site.klc, "3=" + site.fire, "3=" + site.door}, "is given twice"},
        {{"--config", site.fire, "3=" + site.fire}, "not a .klc or .json file"},
        {{"--config", site.klc, "3=" + site.fire, "--name", "4=x"},
         "message 4 is not in the image"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"image", "create", site.image};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const testing::RunResult run = RunIt(arguments);
        EXPECT_EQ(run.code, kExitUsage) << c.reason;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        // Site never creates the image file, so any file here would come from the failed create.
        EXPECT_FALSE(std::filesystem::exists(site.image)) << c.reason;
    }
}

// One flipped bit inside message 14's samples must make every command that reads the image refuse
// it, naming the message.
TEST(Image, AChangedSoundIsRefusedWithItsMessageNamedAndNothingIsSent) {
    Scratch scratch;
    const Site site(scratch);
    ASSERT_EQ(RunIt({"image", "create", site.image, "--config", site.klc, "7=" + site.door,
                     "14=" + site.level, "--name", "14=уровень"})
                  .code,
              0);
    std::vector<std::uint8_t> bytes = FileBytes(site.image);
    // A byte of the last sound, well inside its samples.
    bytes[bytes.size() - image::kTrailerSize - 1000] ^= 0x40;
    WriteFile(site.image, bytes);

    devsim::Simulator sim;
    ASSERT_TRUE(sim.ok());
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"image", "check", site.image},
          {"image", "show", site.image},
          {"image", "extract", site.image, scratch.path("out")},
          {"program", "--port", sim.portPath(), site.image}}) {
        const testing::RunResult run = RunIt(command);
        EXPECT_EQ(run.code, kExitUsage) << command[1];
        EXPECT_NE(run.err.find("site.tvimg: message 14 (уровень): its sound was changed"),
                  std::string::npos)
            << run.err;
    }
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_FALSE(std::filesystem::exists(scratch.path("out")));
}

// The frames program sends are those of load and then config write of the
// same files, byte for byte and in the same order; the device ends up alike.
TEST(Program, SendsWhatLoadAndConfigWriteSendForTheSameFiles) {
    Scratch scratch;
    const Site site(scratch);
    std::vector<std::string> create = {"image", "create", site.image, "--config", site.klc};
    for (const std::string& m : site.messages()) {
        create.push_back(m);
    }
    ASSERT_EQ(RunIt(create).code, 0);

    // Two simulators built with the same QuickErase options: one takes load and config write, the
    // other takes program. Their logs and sectors can then be compared.
    devsim::Simulator byFiles(QuickErase());
    devsim::Simulator byImage(QuickErase());
    ASSERT_TRUE(byFiles.ok() && byImage.ok());
    // With --trace the frames go to the error stream, which is why SentFrames reads err.
    std::vector<std::string> load = {"--trace", "load", "--port", byFiles.portPath()};
    for (const std::string& m : site.messages()) {
        load.push_back(m);
    }
    const testing::RunResult loaded = RunIt(load);
    ASSERT_EQ(loaded.code, 0) << loaded.err;
    const testing::RunResult written =
        RunIt({"--trace", "config", "write", "--port", byFiles.portPath(), site.klc});
    ASSERT_EQ(written.code, 0) << written.err;
    const testing::RunResult programmed =
        RunIt({"--trace", "program", "--port", byImage.portPath(), site.image});
    ASSERT_EQ(programmed.code, 0) << programmed.err;

    // The expected order is all of load's frames first, then those of config write.
    std::vector<std::string> expected = SentFrames(loaded.err);
    const std::vector<std::string> configFrames = SentFrames(written.err);
    expected.insert(expected.end(), configFrames.begin(), configFrames.end());
    const std::vector<std::string> sent = SentFrames(programmed.err);
    ASSERT_EQ(sent.size(), expected.size());
    // 2 + 3 × 257 + 2 = 775 frames. Each message takes one erase and 256 page writes; with
    // 65536-byte sectors that is 256 bytes a page.
    EXPECT_EQ(sent.size(), 2 + 3 * 257 + 2u);  // flash mode twice, three messages, write, read
    // Comparing one frame at a time reports the first index where the two runs differ.
    for (std::size_t i = 0; i < sent.size(); ++i) {
        ASSERT_EQ(sent[i], expected[i]) << "frame " << i;
    }
    for (const int sector : {0, 7, 14}) {
        EXPECT_EQ(byImage.sector(sector), byFiles.sector(sector)) << sector;
    }
    EXPECT_EQ(byImage.config(), testing_support::OddRecordOnTheWire());
    EXPECT_EQ(byImage.config(), byFiles.config());
    // Program must end with the device out of flash mode, as load does.
    EXPECT_FALSE(byImage.flashMode());
    // The same lines as the two commands give, then the verdict.
    EXPECT_NE(programmed.out.find("3 of 3 messages loaded"), std::string::npos);
    EXPECT_NE(programmed.out.find("configuration written and verified"), std::string::npos);
    EXPECT_NE(programmed.out.find("programmed: " + site.image), std::string::npos);
}

// --json: one production record per device, also for a port that never
// opened; the exit code is the worst of them.
TEST(Program, GivesOneProductionRecordPerDevice) {
    Scratch scratch;
    const Site site(scratch);
    ASSERT_EQ(RunIt({"image", "create", site.image, "--config", site.klc, "0=" + site.fire,
                     "--name", "0=Пожар"})
                  .code,
              0);
    const std::string digest = image::DigestHex(image::Sha256Of(FileBytes(site.image)));
    devsim::Simulator sim(QuickErase());
    ASSERT_TRUE(sim.ok());
    const std::string missing = scratch.path("no-such-port");
    const auto before = std::chrono::system_clock::now();
    // --port is given twice, and the second path does not exist; each port still gets its own
    // record.
    const testing::RunResult run =
        RunIt({"program", "--json", "--port", sim.portPath(), "--port", missing, site.image});
    // One device succeeds and one fails, so the run exits with kExitDevice.
    EXPECT_EQ(run.code, kExitDevice) << run.err;
    auto records = JsonLines(run.out);
    ASSERT_EQ(records.size(), 2u) << run.out;
    // Puts the simulator's record first, since the two records may come out in either order.
    std::sort(records.begin(), records.end(),
              [&](const auto& a, const auto&) { return a["port"] == sim.portPath(); });
    const nlohmann::json& good = records[0];
    EXPECT_EQ(good["port"], sim.portPath());
    EXPECT_EQ(good["imageSha256"], digest);
    EXPECT_EQ(good["result"], "programmed");
    EXPECT_EQ(good["configurationVerified"], true);
    ASSERT_EQ(good["messages"].size(), 1u);
    EXPECT_EQ(good["messages"][0]["name"], "Пожар");
    EXPECT_EQ(good["messages"][0]["result"], "loaded");
    EXPECT_EQ(good["messages"][0]["sha256"],
              image::DigestHex(image::Sha256Of(FileBytes(site.fire))));
    // Times in UTC, the start not before the run began, the end not before
    // the start ("YYYY-MM-DDThh:mm:ss.mmmZ" compares as text).
    const std::string start = good["start"];
    // 24 characters is the length of "YYYY-MM-DDThh:mm:ss.mmmZ": 10 + 1 + 8 + 4 + 1.
    EXPECT_EQ(start.size(), 24u);
    EXPECT_LE(good["start"].get<std::string>(), good["end"].get<std::string>());
    // A four-digit year compares as text just as it does as a number, so the start year must be at
    // least the year when the run began.
    EXPECT_GE(
        start.substr(0, 4),
        std::to_string(static_cast<int>(
            std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(before)).year())));
    const nlohmann::json& bad = records[1];
    EXPECT_EQ(bad["port"], missing);
    EXPECT_EQ(bad["result"], "failed");
    EXPECT_EQ(bad["configurationVerified"], false);
    // The port that never opened still lists every message of the image, each marked "not loaded".
    EXPECT_EQ(bad["messages"][0]["result"], "not loaded");
    EXPECT_NE(bad["error"].get<std::string>(), "");
}

// A device that never answers flash mode in may be left in flash mode: the
// record says so as load does, exit 4, and no configuration goes out.
TEST(Program, FlashModeUnknownIsRecordedAndNoConfigurationIsWritten) {
    Scratch scratch;
    const Site site(scratch);
    ASSERT_EQ(RunIt({"image", "create", site.image, "--config", site.klc, "0=" + site.fire}).code,
              0);
    devsim::SimulatorOptions options;
    options.faults = devsim::DropReplies(protocol::CMD_FLASH_MODE, 0);
    devsim::Simulator sim(options);
    ASSERT_TRUE(sim.ok());
    // The flash mode tries pass on a clock run ahead.
    const RunAhead ahead(sim.portPath(), [&] {
        const auto log = sim.requests();
        return std::any_of(log.begin(), log.end(),
                           [](const auto& r) { return r.command == protocol::CMD_FLASH_MODE; });
    });
    const testing::RunResult run =
        RunIt({"program", "--json", "-p", sim.portPath(), site.image}, ahead.settings());
    EXPECT_EQ(run.code, kExitModeUnknown) << run.err;
    const auto records = JsonLines(run.out);
    ASSERT_EQ(records.size(), 1u) << run.out;
    EXPECT_EQ(records[0]["result"], "mode unknown");
    EXPECT_EQ(records[0]["configurationVerified"], false);
    // The message's own result is "mode unknown", not "not loaded".
    EXPECT_EQ(records[0]["messages"][0]["result"], "mode unknown");
    EXPECT_NE(records[0]["error"].get<std::string>().find("FLASH MODE UNKNOWN"), std::string::npos);
    // Whatever else was sent, no configuration write may appear in the log.
    for (const auto& request : sim.requests()) {
        EXPECT_NE(request.command, protocol::CMD_CONFIG_WRITE);
    }
}

// Every image command's JSON result names its (empty) port, its result and
// its error, as the other file commands do; a damaged image too.
TEST(Image, JsonResultsHaveThePortResultAndErrorOfEveryCommand) {
    Scratch scratch;
    const Site site(scratch);
    const std::string folder = scratch.path("out");
    struct Case {
        std::vector<std::string> arguments;
        int code;
        const char* result;
    };
    // The cases run in order and depend on each other. Create makes the image the next three read.
    // The second extract fails because the first filled the folder. Checking the .klc fails
    // because it is not an image.
    const std::vector<Case> cases = {
        {{"image", "create", site.image, "--config", site.klc, "0=" + site.fire, "--json"},
         0,
         "created"},
        {{"image", "show", "--json", site.image}, 0, "shown"},
        {{"image", "check", "--json", site.image}, 0, "whole"},
        {{"image", "extract", "--json", site.image, folder}, 0, "extracted"},
        {{"image", "extract", "--json", site.image, folder}, kExitUsage, "failed"},
        {{"image", "check", "--json", site.klc}, kExitUsage, "failed"},
    };
    for (const Case& c : cases) {
        const testing::RunResult run = RunIt(c.arguments);
        EXPECT_EQ(run.code, c.code) << c.arguments[1] << run.err;
        const auto records = JsonLines(run.out);
        ASSERT_EQ(records.size(), 1u) << c.arguments[1] << run.out;
        // The image commands use no device, so every record has an empty port.
        EXPECT_EQ(records[0]["port"], "");
        EXPECT_EQ(records[0]["result"], c.result) << records[0];
        // The error must be empty exactly when the command exits 0.
        EXPECT_EQ(records[0]["error"].get<std::string>().empty(), c.code == 0) << records[0];
    }
}

TEST(Program, CtrlCEndsTheLoadStillLeavesFlashModeAndWritesNoConfiguration) {
    Scratch scratch;
    const Site site(scratch);
    ASSERT_EQ(RunIt({"image", "create", site.image, "--config", site.klc, "0=" + site.fire,
                     "14=" + site.level})
                  .code,
              0);
    devsim::Simulator sim;
    ASSERT_TRUE(sim.ok());
    const auto configBefore = sim.config();
    // The thread polls the simulator's log every millisecond. After 20 page writes, well inside
    // message 0's 256, it sets the interrupt flag the run watches.
    std::thread interrupter([&] {
        for (;;) {
            const auto log = sim.requests();
            if (std::count_if(log.begin(), log.end(), [](const auto& r) {
                    return r.command == protocol::CMD_PAGE_WRITE;
                }) >= 20) {
                break;
            }
            std::this_thread::sleep_for(1ms);
        }
        InterruptFlag().store(true);
    });
    const testing::RunResult run =
        RunIt({"program", "--json", "--port", sim.portPath(), site.image});
    // The thread is joined before checking, so the flag has been set before any expectation runs.
    interrupter.join();
    EXPECT_EQ(run.code, kExitInterrupted);
    EXPECT_FALSE(sim.flashMode());
    // The configuration is compared with what it was before the run, so none of it changed.
    EXPECT_EQ(sim.config(), configBefore);
    const auto log = sim.requests();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const auto& r) { return r.command == protocol::CMD_CONFIG_WRITE; }),
              0);
    const auto records = JsonLines(run.out);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["result"], "interrupted");
    EXPECT_EQ(records[0]["configurationVerified"], false);
}

// A file the device would not take goes into the image converted as load
// --convert converts it, and program writes what load --convert writes.
TEST(Program, AConvertedMessageIsWhatLoadConvertSends) {
    // Skipped where the build cannot convert audio, since both load and create would refuse the
    // file.
    if (!audio::AudioConversionAvailable()) {
        GTEST_SKIP() << "audio conversion is not part of this build";
    }
    Scratch scratch;
    const Site site(scratch);
    const std::string stereo = scratch.path("stereo.wav");
    WriteFile(stereo, WavBytes(Ramp(16000, 6), {.channels = 2, .sampleRate = 16000}));
    // Without --convert, create must refuse the 16 kHz stereo file with the usage code.
    ASSERT_EQ(RunIt({"image", "create", site.image, "--config", site.klc, "4=" + stereo}).code,
              kExitUsage);
    const testing::RunResult made =
        RunIt({"image", "create", site.image, "--config", site.klc, "--convert", "4=" + stereo});
    ASSERT_EQ(made.code, 0) << made.err;
    devsim::Simulator byFile(QuickErase());
    devsim::Simulator byImage(QuickErase());
    ASSERT_TRUE(byFile.ok() && byImage.ok());
    ASSERT_EQ(RunIt({"load", "--port", byFile.portPath(), "--convert", "4=" + stereo}).code, 0);
    ASSERT_EQ(RunIt({"program", "--port", byImage.portPath(), site.image}).code, 0);
    // Sector 4 written by program must equal what load --convert wrote.
    EXPECT_EQ(byImage.sector(4), byFile.sector(4));
    // This second check rules out the case where both sectors match only because neither was
    // written.
    EXPECT_NE(byImage.sector(4), std::vector<std::uint8_t>(65536, 0));
}

// An image of the configuration alone, as the console saves one when no row
// has a file: the device's flash mode is left alone.
TEST(Program, AnImageWithoutMessagesWritesTheConfigurationOnly) {
    Scratch scratch;
    const Site site(scratch);
    // The image is built in memory with a configuration and no messages, then written directly.
    // WriteImageFile returns an empty string on success.
    image::DeviceImage made;
    made.config = testing_support::OddFileRecord();
    ASSERT_EQ(image::WriteImageFile(site.image, made), "");
    devsim::Simulator sim;
    ASSERT_TRUE(sim.ok());
    const testing::RunResult run = RunIt({"program", "--port", sim.portPath(), site.image});
    EXPECT_EQ(run.code, 0) << run.err;
    const auto log = sim.requests();
    // Exactly two requests are sent: the configuration write and the read that verifies it, with
    // no flash-mode requests.
    ASSERT_EQ(log.size(), 2u) << run.out << run.err;
    EXPECT_EQ(log[0].command, protocol::CMD_CONFIG_WRITE);
    EXPECT_EQ(log[1].command, protocol::CMD_CONFIG_READ);
    EXPECT_EQ(sim.config(), testing_support::OddRecordOnTheWire());
}

TEST(Program, DryRunChecksTheImageAndAsksTheStatusOnly) {
    Scratch scratch;
    const Site site(scratch);
    ASSERT_EQ(RunIt({"image", "create", site.image, "--config", site.klc, "0=" + site.fire}).code,
              0);
    devsim::Simulator sim;
    ASSERT_TRUE(sim.ok());
    // With --dry-run, program still reads and checks the image, but the only request it sends is
    // one status request.
    const testing::RunResult run =
        RunIt({"program", "--dry-run", "--port", sim.portPath(), site.image});
    EXPECT_EQ(run.code, 0) << run.err;
    const auto log = sim.requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].command, protocol::CMD_STATUS);
}

}  // namespace
}  // namespace talveno::cli
