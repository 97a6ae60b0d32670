// SPDX-License-Identifier: MIT
// talveno-cli against the simulated device on pseudo-terminals: loads checked
// byte for byte, the configuration, the status, and the device's faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <thread>

#include "cli_run.h"
#include "config_file.h"
#include "config_json.h"
#include "golden_records.h"
#include "link_frame.h"
#include "quick_erase.h"
#include "request_table.h"
#include "run_ahead.h"
#include "simulator.h"
#include "wav_files.h"
#include "wav_message.h"

namespace talveno::cli {
namespace {

using namespace std::chrono_literals;
using testing::RunAhead;
using testing::RunIt;
using testing::Scratch;
using testing_support::QuickErase;
using testing_support::Ramp;
using testing_support::WavBytes;
using testing_support::WriteFile;

// A message file of `bytes` data bytes; its sector image as the device must
// hold it.
std::string MessageFile(const Scratch& scratch, const std::string& name, std::size_t bytes,
                        std::uint8_t seed) {
    const std::string path = scratch.path(name);
    WriteFile(path, WavBytes(Ramp(bytes, seed)));
    return path;
}

std::vector<std::uint8_t> ExpectedSector(const std::string& path) {
    const console::MessageFile file = console::ReadMessageFile(path);
    EXPECT_TRUE(file.image);
    return {file.image->begin(), file.image->end()};
}

int Count(const std::vector<devsim::LoggedRequest>& log, std::uint8_t command) {
    return static_cast<int>(
        std::count_if(log.begin(), log.end(), [&](const auto& r) { return r.command == command; }));
}

// Every line of `text` as a JSON object; a line that is none fails the test.
std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> records;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto record = nlohmann::json::parse(line, nullptr, false);
        EXPECT_TRUE(record.is_object()) << "not a JSON object: " << line;
        if (record.is_object()) {
            records.push_back(record);
        }
    }
    return records;
}

std::string Commands(const std::vector<devsim::LoggedRequest>& log) {
    std::string text;
    for (const auto& r : log) {
        if (text.empty() || r.command != protocol::CMD_PAGE_WRITE ||
            text.substr(text.size() - 2) != "P*") {
            text += r.command == protocol::CMD_FLASH_MODE     ? "F"
                    : r.command == protocol::CMD_SECTOR_ERASE ? "E"
                    : r.command == protocol::CMD_PAGE_WRITE   ? "P*"
                                                              : "?";
        }
    }
    return text;
}

devsim::SimulatorOptions WithFaults(const devsim::Faults& faults) {
    devsim::SimulatorOptions options;
    options.faults = faults;
    return options;
}

// --- Loads -----------------------------------------------------------------------

TEST(Load, TwoMessagesLandByteForByteInTheirSectorsInTheConsolesOrder) {
    Scratch scratch;
    devsim::Simulator sim(QuickErase());  // the order is the point here, not the erase's time
    ASSERT_TRUE(sim.ok()) << sim.error();
    const std::string a = MessageFile(scratch, "a.wav", 65532, 3);
    const std::string b = MessageFile(scratch, "b.wav", 1001, 7);  // odd size, short
    const testing::RunResult run = RunIt({"load", "--port", sim.portPath(), "14=" + a, "2=" + b});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("message 14 " + a + ": loaded"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2 of 2 messages loaded"), std::string::npos) << run.out;
    EXPECT_EQ(sim.sector(14), ExpectedSector(a));
    EXPECT_EQ(sim.sector(2), ExpectedSector(b));
    const auto log = sim.requests();
    EXPECT_EQ(Commands(log), "FEP*EP*F");
    EXPECT_EQ(Count(log, protocol::CMD_PAGE_WRITE), 512);
    // Sector 2 first, whatever order the arguments came in: the console loads
    // its rows from #00 to #14.
    EXPECT_EQ(log[1].argument, 2);
    EXPECT_EQ(log[2 + 256].command, protocol::CMD_SECTOR_ERASE);
    EXPECT_EQ(log[2 + 256].argument, 14);
    EXPECT_FALSE(sim.flashMode());
}

// On a line-timed port with a device that takes bytes at the line rate, two
// devices at once, each checked byte for byte.
TEST(Load, LineTimedIntoTwoDevicesAtOnce) {
    Scratch scratch;
    devsim::SimulatorOptions options;
    options.pace = true;
    devsim::Simulator first(options);
    devsim::Simulator second(options);
    ASSERT_TRUE(first.ok() && second.ok());
    const std::string a = MessageFile(scratch, "a.wav", 40000, 9);
    RunSettings settings;
    settings.lineTimedBaud = 57600;
    const auto start = std::chrono::steady_clock::now();
    const testing::RunResult run = RunIt(
        {"load", "--port", first.portPath(), "--port", second.portPath(), "5=" + a}, settings);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(first.sector(5), ExpectedSector(a));
    EXPECT_EQ(second.sector(5), ExpectedSector(a));
    // Each line names its port.
    EXPECT_NE(run.out.find(first.portPath() + ": 1 of 1 messages loaded"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(second.portPath() + ": 1 of 1 messages loaded"), std::string::npos);
    // 256 requests of 268 bytes cannot leave a 57600-baud line in less.
    EXPECT_GE(took, 11900ms);
}

// Results as JSON objects on standard output, one per port and message, and
// nothing else there: progress goes to standard error.
TEST(Load, JsonGivesOneObjectPerPortAndMessage) {
    Scratch scratch;
    devsim::Simulator first(QuickErase());
    devsim::Simulator second(WithFaults(devsim::DropReplies(protocol::CMD_FLASH_MODE, 0)));
    ASSERT_TRUE(first.ok() && second.ok());
    const std::string a = MessageFile(scratch, "a.wav", 3000, 9);
    const std::string b = MessageFile(scratch, "b.wav", 5000, 2);
    // The second device's flash mode tries pass on a clock run ahead.
    const RunAhead ahead(second.portPath(),
                         [&] { return Count(second.requests(), protocol::CMD_FLASH_MODE) > 0; });
    const testing::RunResult run = RunIt({"load", "--port", first.portPath(), "--port",
                                          second.portPath(), "--json", "3=" + a, "7=" + b},
                                         ahead.settings());
    // The second device never answered flash mode in, asked every try: it
    // toggled each time, so its mode is unknown.
    EXPECT_EQ(run.code, kExitModeUnknown);
    const auto records = JsonLines(run.out);
    ASSERT_EQ(records.size(), 4U) << run.out;
    for (const auto& r : records) {
        const bool good = r["port"] == first.portPath();
        EXPECT_TRUE(good || r["port"] == second.portPath()) << r;
        EXPECT_EQ(r["file"], r["message"] == 3 ? a : b) << r;
        EXPECT_EQ(r["bytes"], r["message"] == 3 ? 3000 : 5000) << r;
        EXPECT_EQ(r["result"], good ? "loaded" : "mode unknown") << r;
        EXPECT_TRUE(r["seconds"].is_number());
        EXPECT_EQ(r["error"], good ? ""
                                   : "FLASH MODE UNKNOWN: the device may still be in flash mode; "
                                     "switch it off and on")
            << r;
    }
    EXPECT_EQ(first.sector(7), ExpectedSector(b));
    EXPECT_NE(run.err.find(second.portPath() + ": flash mode in: "), std::string::npos) << run.err;
}

// A file name that is not UTF-8 (cp1251 bytes, as copied from a Windows
// share) opens as it is, and its JSON result carries it with the bad bytes
// replaced: neither device is left half-way.
TEST(Load, JsonWithAFileNameThatIsNotUtf8LoadsBothDevices) {
    Scratch scratch;
    devsim::Simulator first(QuickErase());
    devsim::Simulator second(QuickErase());
    ASSERT_TRUE(first.ok() && second.ok());
    // "склад.wav" in cp1251.
    const std::string a = MessageFile(scratch, "\xF1\xEA\xEB\xE0\xE4.wav", 20000, 5);
    const testing::RunResult run = RunIt({"-q", "load", "--json", "--port", first.portPath(),
                                          "--port", second.portPath(), "0=" + a});
    EXPECT_EQ(run.code, 0) << run.err;
    const auto records = JsonLines(run.out);
    ASSERT_EQ(records.size(), 2U) << run.out;
    for (const auto& r : records) {
        EXPECT_EQ(r["result"], "loaded") << r;
        const std::string file = r["file"];
        EXPECT_NE(file.find("\uFFFD"), std::string::npos) << file;
        EXPECT_TRUE(file.ends_with(".wav")) << file;
    }
    for (const devsim::Simulator* sim : {&first, &second}) {
        EXPECT_EQ(sim->sector(0), ExpectedSector(a));
        EXPECT_FALSE(sim->flashMode());
    }
}

// --dry-run checks the station: files, ports, devices; nothing is written.
TEST(Load, DryRunAsksTheStatusAndWritesNothing) {
    Scratch scratch;
    devsim::Simulator sim;
    ASSERT_TRUE(sim.ok());
    const auto before = sim.sector(4);
    const std::string a = MessageFile(scratch, "a.wav", 3000, 9);
    ASSERT_EQ(::setenv("TALVENO_PORT", sim.portPath().c_str(), 1), 0);
    const testing::RunResult load = RunIt({"load", "--dry-run", "--json", "4=" + a});
    const auto held = sim.config();
    console::ConfigRecord other{};
    std::transform(held.begin(), held.end(), other.begin(), [](auto b) { return b ^ 0x5A; });
    testing::WriteText(scratch.path("c.json"), ConfigToJson(other));
    const testing::RunResult write =
        RunIt({"config", "write", "--dry-run", "--port", sim.portPath(), scratch.path("c.json")});
    ::unsetenv("TALVENO_PORT");
    EXPECT_EQ(load.code, 0) << load.err;
    const auto records = JsonLines(load.out);
    ASSERT_EQ(records.size(), 1U) << load.out;
    EXPECT_EQ(records[0]["port"], sim.portPath());
    EXPECT_EQ(records[0]["result"], "ready");
    EXPECT_EQ(write.code, 0) << write.err;
    EXPECT_NE(write.out.find("nothing written"), std::string::npos) << write.out;
    const auto log = sim.requests();
    EXPECT_EQ(Commands(log), "??") << "two status requests, nothing else";
    EXPECT_EQ(Count(log, protocol::CMD_STATUS), 2);
    EXPECT_EQ(sim.sector(4), before);
    EXPECT_EQ(sim.config(), held);
}

// --- The device's faults --------------------------------------------------------

struct FaultCase {
    std::string name;
    devsim::Faults faults;
    int exitCode;
    std::string message;   // in the error output
    std::string commands;  // what the device received, in order (see Commands)
    bool loaded;           // message 1 is in its sector
    // While this holds of what the device received, it sits on a request it
    // will not answer: the wait runs ahead of real time, by that request's
    // whole wait at most.
    std::function<bool(const std::vector<devsim::LoggedRequest>&)> unanswered = {};
    protocol::RequestKind unansweredKind = protocol::RequestKind::Status;
};

void PrintTo(const FaultCase& row, std::ostream* out) {
    *out << row.name;
}

class LoadWithFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(LoadWithFault, EndsAsTheConsoleWouldAndStillLeavesFlashMode) {
    const FaultCase& c = GetParam();
    Scratch scratch;
    devsim::SimulatorOptions options = QuickErase();
    options.faults = c.faults;
    devsim::Simulator sim(options);
    ASSERT_TRUE(sim.ok());
    const std::string file = MessageFile(scratch, "m.wav", 30000, 5);
    const RunAhead ahead(
        sim.portPath(), [&] { return c.unanswered && c.unanswered(sim.requests()); },
        protocol::SpecOf(c.unansweredKind).wait.bound());
    const testing::RunResult run =
        RunIt({"load", "--port", sim.portPath(), "1=" + file}, ahead.settings());
    EXPECT_EQ(run.code, c.exitCode) << run.out << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(Commands(sim.requests()), c.commands);
    EXPECT_EQ(sim.sector(1) == ExpectedSector(file), c.loaded);
}

devsim::Faults Split() {
    devsim::Faults f;
    f.splitPieces = 3;
    f.splitGap = 2ms;
    return f;
}
devsim::Faults Noise() {
    devsim::Faults f;
    f.noiseBytes = 40;
    return f;
}
devsim::Faults HangUp(int after) {
    devsim::Faults f;
    f.hangUpAfter = after;
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LoadWithFault,
    ::testing::Values(
        // Resent each 500 ms try, 8 tries; the batch ends, no flash mode out,
        // and the device's mode is unknown: it toggled on each request.
        FaultCase{"NoAnswerToFlashMode", devsim::DropReplies(protocol::CMD_FLASH_MODE, 0),
                  kExitModeUnknown, " [VUZIR_EVARI IN]  Устройство не отвечает!", "FFFFFFFF", false,
                  [](const auto& log) { return Count(log, protocol::CMD_FLASH_MODE) > 0; },
                  protocol::RequestKind::FlashModeIn},
        // A silent erase waits out its limit: on the virtual clock, in
        // load_stop_test.cpp.
        FaultCase{"NoAnswerToTheFifthPage", devsim::DropReplies(protocol::CMD_PAGE_WRITE, 5), 1,
                  " [Загрузка]  Устройство не отвечает! (page 4)", "FEP*F", false,
                  [](const auto& log) {
                      return Count(log, protocol::CMD_PAGE_WRITE) == 5 &&
                             Count(log, protocol::CMD_FLASH_MODE) == 1;
                  },
                  protocol::RequestKind::PageWrite},
        FaultCase{"SplitReplies", Split(), 0, "", "FEP*F", true},
        FaultCase{"NoisyReplies", Noise(), 0, "", "FEP*F", true},
        // Flash mode in, erase, 40 pages: then the line is gone and nothing
        // more can reach the device.
        FaultCase{"HangUpMidLoad", HangUp(42), 1, "line lost", "FEP*", false}),
    [](const auto& info) { return info.param.name; });

TEST(Load, CtrlCEndsAfterTheCurrentPageAndStillLeavesFlashMode) {
    Scratch scratch;
    devsim::Simulator sim(QuickErase());
    ASSERT_TRUE(sim.ok());
    const std::string file = MessageFile(scratch, "m.wav", 30000, 5);
    std::thread interrupter([&] {
        while (Count(sim.requests(), protocol::CMD_PAGE_WRITE) < 20) {
            std::this_thread::sleep_for(1ms);
        }
        InterruptFlag().store(true);
    });
    const testing::RunResult run =
        RunIt({"load", "--port", sim.portPath(), "1=" + file, "2=" + file});
    interrupter.join();
    EXPECT_EQ(run.code, kExitInterrupted);
    const auto log = sim.requests();
    EXPECT_EQ(Commands(log), "FEP*F");
    EXPECT_LT(Count(log, protocol::CMD_PAGE_WRITE), 256);
    EXPECT_TRUE(log.back().answered);
    EXPECT_FALSE(sim.flashMode());
    EXPECT_NE(run.out.find("0 of 2 messages loaded, interrupted"), std::string::npos) << run.out;
}

// One port fails to open, and Ctrl+C stops the load on the other: the run
// says it was interrupted, whatever the failed port said.
TEST(Load, AFailedPortAndAStopExitAsInterrupted) {
    Scratch scratch;
    // A whole message with its pages answered 10 ms late: the stop below
    // lands seconds before the last page however slowly this thread runs.
    devsim::SimulatorOptions options = QuickErase();
    options.faults.commandDelay[protocol::CMD_PAGE_WRITE] = 10ms;
    devsim::Simulator sim(options);
    ASSERT_TRUE(sim.ok());
    const std::string file = MessageFile(scratch, "m.wav", 65532, 5);
    std::thread interrupter([&] {
        while (Count(sim.requests(), protocol::CMD_PAGE_WRITE) < 5) {
            std::this_thread::sleep_for(1ms);
        }
        InterruptFlag().store(true);
    });
    const testing::RunResult run = RunIt(
        {"load", "--port", sim.portPath(), "--port", "/dev/talveno-no-such-port", "1=" + file});
    interrupter.join();
    EXPECT_EQ(run.code, kExitInterrupted) << run.err;
    EXPECT_NE(run.err.find("Can't open /dev/talveno-no-such-port"), std::string::npos) << run.err;
    EXPECT_FALSE(sim.flashMode());
}

// A port that cannot be opened still gives its result objects with --json.
struct UnopenedCase {
    std::string name;
    std::vector<std::string> args;  // "@x" stands for the scratch file x
    std::size_t records;
    std::string result;
};

void PrintTo(const UnopenedCase& row, std::ostream* out) {
    *out << row.name;
}

class UnopenedPort : public ::testing::TestWithParam<UnopenedCase> {};

TEST_P(UnopenedPort, GivesAJsonRecord) {
    const UnopenedCase& c = GetParam();
    Scratch scratch;
    WriteFile(scratch.path("a.wav"), WavBytes(Ramp(100)));
    testing::WriteText(scratch.path("c.json"), ConfigToJson(console::ConfigRecord{}));
    const std::string port = "/dev/talveno-no-such-port";
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
        const auto at = a.find('@');
        args.push_back(at == std::string::npos ? a
                                               : a.substr(0, at) + scratch.path(a.substr(at + 1)));
    }
    args.insert(args.end(), {"--port", port, "--json"});
    const testing::RunResult run = RunIt(args);
    EXPECT_EQ(run.code, kExitDevice) << run.err;
    const auto records = JsonLines(run.out);
    ASSERT_EQ(records.size(), c.records) << run.out;
    for (const auto& r : records) {
        EXPECT_EQ(r.value("port", ""), port);
        EXPECT_EQ(r.value("result", ""), c.result);
        EXPECT_NE(r.value("error", "").find("Can't open " + port), std::string::npos) << r.dump();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Json, UnopenedPort,
    ::testing::Values(UnopenedCase{"Status", {"status"}, 1, "failed"},
                      UnopenedCase{"Load", {"load", "1=@a.wav", "2=@a.wav"}, 2, "not loaded"},
                      UnopenedCase{"DryRun", {"load", "--dry-run", "1=@a.wav"}, 1, "failed"},
                      UnopenedCase{"ConfigWrite", {"config", "write", "@c.json"}, 1, "failed"}),
    [](const auto& info) { return info.param.name; });

// --- Configuration ----------------------------------------------------------------

// A file's record goes to the device as the console's page would send it,
// from a .klc file and from its JSON form alike: tag 0x77, enables and
// active levels 15 or 0, bytes 67..69 FF FF 01, its own checksum.
TEST(Config, WriteSendsTheRecordTheConsoleSends) {
    Scratch scratch;
    devsim::Simulator sim;
    ASSERT_TRUE(sim.ok());
    // The file as another program may have saved it: its record as it stands.
    console::ConfigFileBytes bytes = console::EncodeConfigFile({}, "01.01.2026");
    const auto odd = testing_support::OddFileRecord();
    std::copy(odd.begin(), odd.end(), bytes.begin() + console::kFileRecordOffset);
    const std::string klc = scratch.path("odd.klc");
    testing_support::WriteFile(klc, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    const std::string json = scratch.path("odd.json");
    ASSERT_EQ(RunIt({"config", "convert", klc, json}).code, 0);

    for (const std::string& file : {klc, json}) {
        const testing::RunResult write = RunIt({"config", "write", "--port", sim.portPath(), file});
        EXPECT_EQ(write.code, 0) << write.err;
        const auto held = sim.config();
        EXPECT_EQ(held, testing_support::OddRecordOnTheWire()) << file;
    }
}

TEST(Config, ReadWritesTheConsolesFileAndWriteVerifiesWhatTheDeviceHolds) {
    Scratch scratch;
    devsim::Simulator sim;
    ASSERT_TRUE(sim.ok());
    const std::string klc = scratch.path("device.klc");
    const std::string json = scratch.path("device.json");
    ASSERT_EQ(RunIt({"config", "read", "--port", sim.portPath(), "-o", klc}).code, 0);
    ASSERT_EQ(RunIt({"config", "read", "--port", sim.portPath(), "-o", json}).code, 0);
    const auto held = sim.config();
    const auto file = testing::FileBytes(klc);
    ASSERT_EQ(file.size(), console::kConfigFileSize);
    EXPECT_TRUE(std::equal(held.begin(), held.end(), file.begin() + console::kFileRecordOffset));

    // A changed record written from JSON and read back.
    std::string text;
    {
        std::ifstream in(json);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const auto at = text.find("\"AD2\": 128");
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, 10, "\"AD2\": 77");
    testing::WriteText(json, text);
    const testing::RunResult write = RunIt({"config", "write", "--port", sim.portPath(), json});
    EXPECT_EQ(write.code, 0) << write.err;
    EXPECT_NE(write.out.find("written and verified"), std::string::npos);
    EXPECT_EQ(sim.config()[console::kAdcThresholdOffset + 1], 77);

    const testing::RunResult shown = RunIt({"config", "read", "--port", sim.portPath()});
    EXPECT_EQ(shown.code, 0);
    EXPECT_NE(shown.out.find("threshold АД2: 77"), std::string::npos) << shown.out;
}

// The read-back damaged on the line is no reply: it is asked again and the
// device is never blamed for a difference the line made.
TEST(Config, ADamagedReadBackIsAskedAgainNotBlamedOnTheDevice) {
    Scratch scratch;
    devsim::Simulator sim;
    ASSERT_TRUE(sim.ok());
    const std::string klc = scratch.path("c.klc");
    ASSERT_EQ(RunIt({"config", "read", "--port", sim.portPath(), "-o", klc}).code, 0);
    devsim::Faults faults;
    faults.corruptEvery = 2;  // the read-back reply, not the write's
    sim.setFaults(faults);
    const testing::RunResult run = RunIt({"config", "write", "--port", sim.portPath(), klc});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err.find("verify FAILED"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("1 damaged replies (bad checksum)"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("configuration written and verified"), std::string::npos) << run.out;
}

TEST(Config, WriteToTwoDevicesAtOnceAndNoAnswer) {
    Scratch scratch;
    devsim::Simulator first;
    devsim::Simulator second(WithFaults(devsim::DropReplies(protocol::CMD_CONFIG_WRITE, 0)));
    ASSERT_TRUE(first.ok() && second.ok());
    const std::string klc = scratch.path("c.klc");
    ASSERT_EQ(RunIt({"config", "read", "--port", first.portPath(), "-o", klc}).code, 0);
    // The second device's write wait passes on a clock run ahead.
    const RunAhead ahead(second.portPath(),
                         [&] { return Count(second.requests(), protocol::CMD_CONFIG_WRITE) > 0; });
    const testing::RunResult run =
        RunIt({"config", "write", "--port", first.portPath(), "--port", second.portPath(), klc},
              ahead.settings());
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find(first.portPath() + ": configuration written and verified"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find(second.portPath() + ": config write: Устройство не отвечает!"),
              std::string::npos)
        << run.err;
}

// --- Status -----------------------------------------------------------------------

TEST(Status, OnceGivesFifteenInputsAndTheAnalogReadings) {
    devsim::Simulator sim;
    ASSERT_TRUE(sim.ok());
    const testing::RunResult text = RunIt({"status", "--port", sim.portPath()});
    EXPECT_EQ(text.code, 0) << text.err;
    EXPECT_NE(text.out.find("#15 АД2"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("АД1 "), std::string::npos);
    const testing::RunResult json = RunIt({"status", "--port", sim.portPath(), "--json"});
    EXPECT_EQ(json.code, 0);
    EXPECT_NE(json.out.find("\"input\":15"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"analog\":{\"AD1\":"), std::string::npos);
}

TEST(Status, WatchRefreshesUntilCtrlC) {
    Scratch scratch;
    devsim::Simulator first;
    devsim::Simulator second;
    ASSERT_TRUE(first.ok() && second.ok());
    std::thread interrupter([] {
        std::this_thread::sleep_for(1000ms);
        InterruptFlag().store(true);
    });
    const testing::RunResult run = RunIt(
        {"status", "--port", first.portPath(), "--port", second.portPath(), "--watch", "--json"});
    interrupter.join();
    EXPECT_EQ(run.code, kExitInterrupted);
    // About every 300 ms: three or four readings of each device in a second,
    // each one JSON object on a line of its own, naming its port.
    const auto records = JsonLines(run.out);
    for (const auto* sim : {&first, &second}) {
        const int readings = Count(sim->requests(), protocol::CMD_STATUS);
        EXPECT_GE(readings, 3);
        EXPECT_LE(readings, 5);
        const auto lines = std::count_if(records.begin(), records.end(), [&](const auto& r) {
            return r.value("port", "") == sim->portPath() && r.value("answering", false) &&
                   r["inputs"].size() == 15;
        });
        EXPECT_EQ(lines, readings);
    }
}

// Silence is shown and watched through; the device is read again when it
// answers again.
TEST(Status, WatchGoesOnThroughSilence) {
    devsim::Simulator sim;
    ASSERT_TRUE(sim.ok());
    const auto statusRequests = [&] { return Count(sim.requests(), protocol::CMD_STATUS); };
    const auto awaitRequests = [&](int n) {
        while (statusRequests() < n) {
            std::this_thread::sleep_for(5ms);
        }
    };
    // The request after it is the one left unanswered: its wait runs ahead.
    std::atomic<int> silentFrom{-1};
    const RunAhead ahead(
        sim.portPath(),
        [&] {
            const int from = silentFrom.load();
            return from >= 0 && statusRequests() == from + 1;
        },
        protocol::SpecOf(protocol::RequestKind::Status).wait.bound());
    std::thread weather([&] {
        awaitRequests(2);
        sim.setFaults(devsim::DropReplies(protocol::CMD_STATUS, 0));
        // One request unanswered (its whole wait), then answers again.
        silentFrom.store(statusRequests());
        awaitRequests(silentFrom.load() + 1);
        sim.setFaults({});
        awaitRequests(silentFrom.load() + 3);
        InterruptFlag().store(true);
    });
    const testing::RunResult run =
        RunIt({"status", "--port", sim.portPath(), "--watch", "--json"}, ahead.settings());
    weather.join();
    InterruptFlag().store(false);
    EXPECT_EQ(run.code, kExitInterrupted) << run.err;
    const auto records = JsonLines(run.out);
    const auto silent = std::find_if(records.begin(), records.end(),
                                     [](const auto& r) { return !r.value("answering", true); });
    ASSERT_NE(silent, records.end()) << run.out;
    EXPECT_EQ((*silent)["error"], "status: Устройство не отвечает!");
    EXPECT_TRUE(std::any_of(silent, records.end(),
                            [](const auto& r) { return r.value("answering", false); }))
        << "read again once it answers: " << run.out;
    EXPECT_NE(run.err.find(sim.portPath() + ": status: Устройство не отвечает!"),
              std::string::npos);
}

TEST(Status, NoDeviceGivesTheConsolesTextAndAPortWithoutDeviceItsReason) {
    devsim::Simulator sim(WithFaults(devsim::DropReplies(protocol::CMD_STATUS, 0)));
    ASSERT_TRUE(sim.ok());
    // The status wait passes on a clock run ahead.
    const RunAhead ahead(sim.portPath(),
                         [&] { return Count(sim.requests(), protocol::CMD_STATUS) > 0; });
    const testing::RunResult silent = RunIt({"status", "--port", sim.portPath()}, ahead.settings());
    EXPECT_EQ(silent.code, 1);
    // The port and the request, also with one port.
    EXPECT_NE(silent.err.find(sim.portPath() + ": status: Устройство не отвечает!"),
              std::string::npos)
        << silent.err;
    const testing::RunResult missing = RunIt({"status", "--port", "/dev/talveno-no-such-port"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("Can't open /dev/talveno-no-such-port: Порт не найден"),
              std::string::npos)
        << missing.err;
}

}  // namespace
}  // namespace talveno::cli
