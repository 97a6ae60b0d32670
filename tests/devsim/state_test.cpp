// SPDX-License-Identifier: MIT
// Keeping FLASH and configuration across runs, the WAV export of a written
// message, and the program's --link mode.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <thread>

#include "device_config.h"
#include "frames.h"
#include "program.h"
#include "pseudo_terminal.h"
#include "raw_console.h"
#include "request_table.h"
#include "simulator.h"
#include "state_store.h"
#include "tty_preset.h"
#include "wav_export.h"

namespace talveno::devsim {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;
using testing::PagePayload;
using testing::RawConsole;
using testing::WaitUntil;
namespace fs = std::filesystem;

// A folder of its own for each test, removed afterwards.
class StateFolder : public ::testing::Test {
protected:
    // The path combines the process id with the test's name, so runs and tests do not share a
    // folder. Leftovers are cleared, but the folder is not created here; each test creates it when
    // it needs it.
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("talveno-devsim-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

// Reads the whole file as bytes; a file that cannot be opened gives an empty result.
Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian 16-bit samples of a rising tone, none of them 0 or -1.
Bytes TestSamples(std::size_t bytes) {
    // Sample k at byte i = 2k is 0x1234 + 37·i, stored low byte first. For example, i = 2 gives
    // 0x127E as 0x7E, 0x12. With an odd size, the last byte stays 0.
    Bytes samples(bytes);
    for (std::size_t i = 0; i + 1 < bytes; i += 2) {
        const auto value = static_cast<std::uint16_t>(0x1234 + 37 * i);
        samples[i] = static_cast<std::uint8_t>(value & 0xFF);
        samples[i + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    return samples;
}

// Loads `samples` into `sector` as the console does: erase, then 256 pages
// of the image stored high byte first, zeros past the data.
void LoadMessage(RawConsole& console, std::uint8_t sector, const Bytes& samples) {
    // Each pair is swapped: samples {0x7E, 0x12} become image {0x12, 0x7E}. Everything past the
    // samples stays 0.
    Bytes image(65536, 0);
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        image[i] = samples[i + 1];
        image[i + 1] = samples[i];
    }
    // An ASSERT here returns only from this helper, so the caller goes on after a failed load.
    ASSERT_TRUE(console.exchange(protocol::CMD_SECTOR_ERASE, sector));
    for (int p = 0; p < 256; ++p) {
        // Page p covers image bytes p·256 to p·256+255.
        const auto page = std::span(image).subspan(static_cast<std::size_t>(p) * 256, 256);
        ASSERT_TRUE(console.exchange(protocol::CMD_PAGE_WRITE, 0,
                                     PagePayload(page, sector, static_cast<std::uint8_t>(p))))
            << "page " << p;
    }
}

// The simulator lives in the inner block, so it is destroyed before the folder is inspected and a
// second simulator loads from it.
TEST_F(StateFolder, FlashAndConfigurationSurviveARestartAndTheMessageExportsAsWritten) {
    const Bytes samples = TestSamples(20000);
    ConfigRecord record = DefaultConfigRecord();
    // The threshold is changed before the CRC is stored, so the record is valid and differs from
    // the default.
    record[kAdcThresholdOffset] = 42;
    StoreRecordCrc(record);
    {
        SimulatorOptions options;
        options.stateDir = folder_.string();
        // A 1ms erase time keeps the sector erase in LoadMessage short.
        options.eraseTime = 1ms;
        Simulator sim(options);
        ASSERT_TRUE(sim.ok()) << sim.error();
        RawConsole console(sim.portPath());
        ASSERT_TRUE(console.ok());
        ASSERT_TRUE(console.exchange(protocol::CMD_FLASH_MODE));
        LoadMessage(console, 7, samples);
        ASSERT_TRUE(console.exchange(protocol::CMD_FLASH_MODE));
        ASSERT_TRUE(console.exchange(protocol::CMD_CONFIG_WRITE, 0, record));
    }
    // Written whole, no temporary left behind.
    for (const auto& entry : fs::directory_iterator(folder_)) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
    // The sector file holds the full 64 KiB sector, not just the written data.
    EXPECT_EQ(fs::file_size(StateStore(folder_).sectorFile(7)), 65536U);

    SimulatorOptions options;
    options.stateDir = folder_.string();
    Simulator again(options);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(again.config(), record);
    const Bytes sector = again.sector(7);
    // The sector is stored as written, high byte first, so sector[0] is samples[1] and sector[1]
    // is samples[0].
    EXPECT_EQ(sector[0], samples[1]);
    EXPECT_EQ(sector[1], samples[0]);
    // The last byte is 0, not 0xFF, because LoadMessage wrote zeros past the data.
    EXPECT_EQ(sector[65535], 0);
    // Sector 6 was never written and reads as erased, all 0xFF.
    EXPECT_EQ(again.sector(6), Bytes(65536, 0xFF));

    const fs::path wav = folder_ / "message-07.wav";
    // An empty string from ExportMessageWav means success.
    ASSERT_EQ(ExportMessageWav(folder_, 7, wav), "");
    const Bytes file = ReadFile(wav);
    // A 44-byte header is followed by the samples in their original byte order, so the export
    // undoes the high-byte-first swap.
    ASSERT_EQ(file.size(), 44 + samples.size());
    EXPECT_EQ(Bytes(file.begin() + 44, file.end()), samples);
    const Bytes expected = MessageWav(samples);
    EXPECT_EQ(file, expected);
}

// Both files are too short to use. Each gives one note, the simulator still starts, and the sector
// and configuration fall back to erased and default.
TEST_F(StateFolder, UnusableFilesAreReportedAndLeftAside) {
    fs::create_directories(folder_);
    std::ofstream(StateStore(folder_).sectorFile(3), std::ios::binary) << "short";
    std::ofstream(StateStore(folder_).configFile(), std::ios::binary) << "short";
    std::vector<std::string> notes;
    SimulatorOptions options;
    options.stateDir = folder_.string();
    options.log = [&](std::string_view line) { notes.emplace_back(line); };
    Simulator sim(options);
    ASSERT_TRUE(sim.ok()) << sim.error();
    EXPECT_EQ(notes.size(), 2U);
    EXPECT_EQ(sim.sector(3), Bytes(65536, 0xFF));
    EXPECT_EQ(sim.config(), DefaultConfigRecord());
}

// A message never written gives a header-only, 44-byte file; message 15 is refused with an error.
TEST_F(StateFolder, ExportOfANeverWrittenMessageIsEmpty) {
    const fs::path wav = folder_ / "empty.wav";
    fs::create_directories(folder_);
    ASSERT_EQ(ExportMessageWav(folder_, 0, wav), "");
    EXPECT_EQ(ReadFile(wav).size(), 44U);
    EXPECT_NE(ExportMessageWav(folder_, 15, wav), "");
}

// SetUp removed folder_ and this test does not create it, so the export fails and no WAV file is
// left at the target.
TEST_F(StateFolder, ExportFromAFolderThatIsNotThereFails) {
    const fs::path wav = fs::temp_directory_path() /
                         ("talveno-devsim-export-" + std::to_string(::getpid()) + ".wav");
    const std::string error = ExportMessageWav(folder_, 0, wav);
    EXPECT_NE(error.find("no state folder"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(wav));
}

// A damaged record is refused from a file as it is from the line.
TEST_F(StateFolder, AConfigurationWithABadChecksumIsNotTaken) {
    // The CRC is stored for 42 and then the byte is changed to 43, so the stored checksum no
    // longer matches.
    fs::create_directories(folder_);
    ConfigRecord record = DefaultConfigRecord();
    record[kAdcThresholdOffset] = 42;
    StoreRecordCrc(record);
    record[kAdcThresholdOffset] = 43;
    std::ofstream(StateStore(folder_).configFile(), std::ios::binary)
        .write(reinterpret_cast<const char*>(record.data()), record.size());
    std::vector<std::string> notes;
    SimulatorOptions options;
    options.stateDir = folder_.string();
    options.log = [&](std::string_view line) { notes.emplace_back(line); };
    Simulator sim(options);
    ASSERT_TRUE(sim.ok()) << sim.error();
    EXPECT_EQ(sim.config(), DefaultConfigRecord());
    ASSERT_EQ(notes.size(), 1U);
    EXPECT_NE(notes[0].find("checksum"), std::string::npos) << notes[0];
}

// Files that are no plain files (a symbolic link loop, a FIFO with no writer)
// are reported and left aside, without an abort and without waiting.
TEST_F(StateFolder, StateFilesThatAreNoPlainFilesAreLeftAside) {
    fs::create_directories(folder_);
    const StateStore store(folder_);
    // The link points at its own file name, so resolving it loops. The configuration path is made
    // a FIFO with no writer.
    fs::create_symlink(store.sectorFile(2).filename(), store.sectorFile(2));
    ASSERT_EQ(::mkfifo(store.configFile().c_str(), 0600), 0);
    std::vector<std::string> notes;
    SimulatorOptions options;
    options.stateDir = folder_.string();
    options.log = [&](std::string_view line) { notes.emplace_back(line); };
    // The simulator is built on its own thread, so an open that blocks on the FIFO shows up as a
    // 5s timeout instead of a hang.
    auto started = std::async(std::launch::async, [&] {
        Simulator sim(options);
        return sim.ok() && sim.config() == DefaultConfigRecord() &&
               sim.sector(2) == Bytes(65536, 0xFF);
    });
    if (started.wait_for(5s) != std::future_status::ready) {
        // Lets a reader stuck on the FIFO go, so the test ends in a failure.
        const int fd = ::open(store.configFile().c_str(), O_WRONLY | O_NONBLOCK);
        ADD_FAILURE() << "the simulator waits on its state files";
        if (fd >= 0) {
            ::close(fd);
        }
    }
    // get() waits for the construction thread to finish and returns whether the simulator started
    // with erased sector 2 and the default configuration.
    EXPECT_TRUE(started.get());
    // The sector's note is expected before the configuration's.
    ASSERT_EQ(notes.size(), 2U);
    EXPECT_NE(notes[0].find("sector-02.bin"), std::string::npos) << notes[0];
    EXPECT_NE(notes[1].find("not a regular file"), std::string::npos) << notes[1];
    const fs::path wav = folder_ / "m.wav";
    // Export of sector 2 fails, since its file is still the looping link.
    EXPECT_NE(ExportMessageWav(folder_, 2, wav), "");
}

TEST_F(StateFolder, AFolderThatCannotBeUsedIsRefusedPlainly) {
    fs::create_directories(folder_);
    const fs::path loop = folder_ / "loop";
    // The state folder path is a link to itself, so it can never be resolved. The error must name
    // the path, and export from it fails too.
    fs::create_symlink("loop", loop);
    SimulatorOptions options;
    options.stateDir = loop.string();
    Simulator sim(options);
    EXPECT_FALSE(sim.ok());
    EXPECT_NE(sim.error().find(loop.string()), std::string::npos) << sim.error();
    EXPECT_NE(ExportMessageWav(loop, 0, folder_ / "m.wav"), "");
}

// A save that failed is done later: at the next quiet moment of the line, or
// when the device stops. The failure is made by a folder put where the
// sector's file goes once the device runs: a save never replaces a folder.
class FailedSave : public StateFolder, public ::testing::WithParamInterface<bool> {};

// With atExit, the retry must happen while the simulator is destroyed. Without it, the retry must
// happen while the line is idle, before the block ends.
TEST_P(FailedSave, IsDoneLater) {
    const bool atExit = GetParam();
    fs::create_directories(folder_);
    const StateStore store(folder_);
    const fs::path blocker = store.sectorFile(4);
    // The log callback runs on the simulator's side, so notes is guarded by a mutex.
    std::mutex notesMutex;
    std::vector<std::string> notes;
    SimulatorOptions options;
    options.stateDir = folder_.string();
    options.eraseTime = 1ms;
    options.log = [&](std::string_view line) {
        std::lock_guard lock(notesMutex);
        notes.emplace_back(line);
    };
    {
        Simulator sim(options);
        ASSERT_TRUE(sim.ok()) << sim.error();
        // Once the state is loaded: the folder is in the way of the save only.
        fs::create_directories(blocker);
        RawConsole console(sim.portPath());
        ASSERT_TRUE(console.ok());
        ASSERT_TRUE(console.exchange(protocol::CMD_FLASH_MODE));
        // The erase leads to a save of sector 4, which fails because a directory stands at the
        // file's path.
        ASSERT_TRUE(console.exchange(protocol::CMD_SECTOR_ERASE, 4));
        ASSERT_TRUE(WaitUntil(
            [&] {
                std::lock_guard lock(notesMutex);
                return !notes.empty();
            },
            3s));
        // The first note is expected to name the failed save of sector 4, and the directory is
        // still in place.
        EXPECT_NE(notes[0].find("cannot save sector 4"), std::string::npos) << notes[0];
        EXPECT_TRUE(fs::is_directory(store.sectorFile(4)));
        // The blocker is an empty directory, so remove() clears the way for the retry.
        fs::remove(blocker);
        if (!atExit) {
            // No more traffic: the quiet line alone brings the retry.
            EXPECT_TRUE(WaitUntil([&] { return fs::exists(store.sectorFile(4)); }, 5s));
        }
    }
    // Past the block the simulator has been destroyed, so in the atExit case the file exists only
    // if the stop saved it.
    ASSERT_TRUE(fs::exists(store.sectorFile(4)));
    // An erased sector saves as 65536 bytes of 0xFF.
    EXPECT_EQ(ReadFile(store.sectorFile(4)), Bytes(65536, 0xFF));
}

// The two cases are named after when the retry is expected.
INSTANTIATE_TEST_SUITE_P(State, FailedSave, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "AtExit" : "AtTheNextQuietMoment";
                         });

// --port leaves the port's settings as it found them.
TEST_F(StateFolder, PortModePutsThePortSettingsBack) {
    // The port is given foreign settings first. The program runs in port mode for 300ms and is
    // then stopped, and a fresh open must find those settings again.
    link::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    testing_support::PresetForeignSettings(pty.slavePath());
    ProgramOptions options;
    options.mode = ProgramMode::Port;
    options.portName = pty.slavePath();
    // A no-op log keeps this run quiet.
    options.simulator.log = [](std::string_view) {};
    std::atomic<bool> stop{false};
    int status = -1;
    // RunProgram runs until `stop` is set; 0 is expected from a clean stop.
    std::thread program([&] { status = RunProgram(options, stop); });
    std::this_thread::sleep_for(300ms);
    stop = true;
    program.join();
    EXPECT_EQ(status, 0);
    const auto settings = testing_support::SettingsOnReopen(pty.slavePath());
    testing_support::ExpectForeignSettingsBack(settings);
}

TEST_F(StateFolder, ASecondProgramOnTheSameLinkRefuses) {
    fs::create_directories(folder_);
    const fs::path link = folder_ / "port";
    std::mutex linesMutex;
    std::vector<std::string> lines;
    ProgramOptions options;
    options.mode = ProgramMode::Link;
    options.linkPath = link.string();
    options.simulator.log = [&](std::string_view line) {
        std::lock_guard lock(linesMutex);
        lines.emplace_back(line);
    };
    std::atomic<bool> stop{false};
    int status = -1;
    std::thread first([&] { status = RunProgram(options, stop); });
    // The first program has claimed the path once it becomes a symbolic link. Its target is kept
    // to check that the second program left it alone.
    const bool linked = WaitUntil([&] { return fs::is_symlink(fs::symlink_status(link)); }, 3s);
    std::error_code error;
    const fs::path target = fs::read_symlink(link, error);

    std::string refusal;
    ProgramOptions second = options;
    // The refusal is the last line the second program logs.
    second.simulator.log = [&](std::string_view line) { refusal = line; };
    // Refuses at once; one that took the path over would serve until stopped.
    std::atomic<bool> stopSecond{false};
    std::atomic<bool> secondEnded{false};
    // If the second program does not return within 3s, the watchdog stops it, so the test fails
    // instead of hanging.
    std::thread watchdog([&] {
        (void)WaitUntil([&] { return secondEnded.load(); }, 3s);
        stopSecond = true;
    });
    // Exit status 1 is expected from the refusing program.
    EXPECT_EQ(RunProgram(second, stopSecond), 1);
    secondEnded = true;
    watchdog.join();
    EXPECT_NE(refusal.find("another talveno-devsim"), std::string::npos) << refusal;
    // The first one's link still leads to its own line.
    EXPECT_EQ(fs::read_symlink(link, error), target);
    // The first program still answers through the link.
    if (linked) {
        RawConsole console(link.string());
        EXPECT_TRUE(console.exchange(protocol::CMD_REMOTE_MODE));
    }
    stop = true;
    first.join();
    // This ASSERT comes after join(), so a failure cannot return with the thread still joinable,
    // which would end the process.
    ASSERT_TRUE(linked);
    EXPECT_EQ(status, 0);
    // Once the first has ended, the path is free again.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

// The program is run with verbose logging, reached once through its link, then stopped. The link
// must be gone afterwards.
TEST_F(StateFolder, LinkModeServesThroughTheLinkAndRemovesItOnStop) {
    fs::create_directories(folder_);
    const fs::path link = folder_ / "port";
    ProgramOptions options;
    options.mode = ProgramMode::Link;
    options.linkPath = link.string();
    std::vector<std::string> lines;
    std::mutex linesMutex;
    options.simulator.log = [&](std::string_view line) {
        std::lock_guard lock(linesMutex);
        lines.emplace_back(line);
    };
    options.simulator.verbose = true;
    std::atomic<bool> stop{false};
    int status = -1;
    std::thread program([&] { status = RunProgram(options, stop); });

    const bool linked = WaitUntil([&] { return fs::is_symlink(fs::symlink_status(link)); }, 3s);
    if (linked) {
        RawConsole console(link.string());
        EXPECT_TRUE(console.ok());
        EXPECT_TRUE(console.exchange(protocol::CMD_REMOTE_MODE));
    }
    stop = true;
    program.join();
    ASSERT_TRUE(linked);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    std::lock_guard lock(linesMutex);
    ASSERT_FALSE(lines.empty());
    // The first log line is expected to be the link's path.
    EXPECT_EQ(lines.front(), link.string());
    // -v: a line for the request and one for its reply.
    const auto mentions = [&](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    // Verbose mode logs one line for the incoming 0x80 request and one for its 8-byte answered
    // reply.
    EXPECT_TRUE(mentions("<- 0x80 remote mode"));
    EXPECT_TRUE(mentions("-> 0x80 remote mode, 8 bytes, answered"));
}

}  // namespace
}  // namespace talveno::devsim
