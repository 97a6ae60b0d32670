// The real programs end to end: talveno-devsim keeping its state in a folder,
// talveno-cli loading a message into it, and the device's own WAV export
// giving back the message's samples.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "cli_run.h"
#include "wav_files.h"

namespace talveno::cli {
namespace {

using namespace std::chrono_literals;
using testing::Scratch;

int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Program, LoadsAMessageThatTheDeviceExportsUnchanged) {
    Scratch scratch;
    const std::string link = scratch.path("port");
    const std::string state = scratch.path("state");
    const std::string pidFile = scratch.path("devsim.pid");
    ASSERT_EQ(Shell("'" TALVENO_DEVSIM "' --link '" + link + "' --state '" + state +
                    "' > /dev/null 2>&1 & echo $! > '" + pidFile + "'"),
              0);
    for (int i = 0; i < 200 && !std::filesystem::exists(link); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(std::filesystem::exists(link));

    const auto samples = testing_support::Ramp(20002, 11);  // ends in a nonzero sample
    const std::string message = scratch.path("m.wav");
    testing_support::WriteFile(message, testing_support::WavBytes(samples));
    const std::string log = scratch.path("out.txt");
    const int code = Shell("'" TALVENO_CLI "' load --port '" + link + "' 7='" + message + "' > '" +
                           log + "' 2>&1");
    const int pid = std::stoi(std::string([&] {
        std::ifstream in(pidFile);
        std::string text;
        in >> text;
        return text;
    }()));
    ::kill(pid, SIGINT);  // the device saves its FLASH as it stops
    for (int i = 0; i < 300 && ::kill(pid, 0) == 0; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    const auto printed = testing::FileBytes(log);
    EXPECT_EQ(code, 0) << std::string(printed.begin(), printed.end());

    const std::string exported = scratch.path("back.wav");
    ASSERT_EQ(Shell("'" TALVENO_DEVSIM "' --state '" + state + "' --export-wav 7 '" + exported +
                    "' > /dev/null 2>&1"),
              0);
    const auto back = testing::FileBytes(exported);
    ASSERT_GE(back.size(), 44U);
    EXPECT_EQ(std::vector<std::uint8_t>(back.begin() + 44, back.end()), samples);
}

// The program's own Ctrl+C handling: the load stops after a page, flash mode
// is switched out (the device saw it twice), and the exit code is 130.
TEST(Program, CtrlCStopsTheLoadLeavesFlashModeAndExits130) {
    Scratch scratch;
    const std::string link = scratch.path("port");
    const std::string deviceLog = scratch.path("devsim.txt");
    const std::string pidFile = scratch.path("devsim.pid");
    ASSERT_EQ(Shell("'" TALVENO_DEVSIM "' --link '" + link + "' -v > '" + deviceLog +
                    "' 2>&1 & echo $! > '" + pidFile + "'"),
              0);
    for (int i = 0; i < 200 && !std::filesystem::exists(link); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    const std::string message = scratch.path("m.wav");
    testing_support::WriteFile(message, testing_support::WavBytes(testing_support::Ramp(60000)));
    const std::string codeFile = scratch.path("code");
    // The device's 300 ms erase and 256 pages keep the first message busy for
    // most of a second: Ctrl+C comes in the middle of it.
    const int shell = Shell("'" TALVENO_CLI "' load --port '" + link + "' 1='" + message + "' 2='" +
                            message + "' > /dev/null 2>&1 & pid=$!; sleep 0.3; " +
                            "kill -INT $pid; wait $pid; echo $? > '" + codeFile + "'");
    EXPECT_EQ(shell, 0);
    std::string code;
    std::ifstream(codeFile) >> code;
    std::string pid;
    std::ifstream(pidFile) >> pid;
    ::kill(std::stoi(pid), SIGINT);
    for (int i = 0; i < 300 && ::kill(std::stoi(pid), 0) == 0; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(code, "130");
    const auto log = testing::FileBytes(deviceLog);
    const std::string text(log.begin(), log.end());
    std::size_t flashModes = 0;
    for (auto at = text.find("<- 0x70"); at != std::string::npos;
         at = text.find("<- 0x70", at + 1)) {
        ++flashModes;
    }
    EXPECT_EQ(flashModes, 2U) << text;
    EXPECT_EQ(text.find("<- 0x88 sector erase, arg 2"), std::string::npos) << text;
}

TEST(Program, HelpVersionAndBadUsageExitCodes) {
    EXPECT_EQ(Shell("'" TALVENO_CLI "' --version > /dev/null"), 0);
    EXPECT_EQ(Shell("'" TALVENO_CLI "' load --help > /dev/null"), 0);
    EXPECT_EQ(Shell("'" TALVENO_CLI "' load > /dev/null 2>&1"), 2);
    EXPECT_EQ(Shell("'" TALVENO_CLI "' status --port /dev/talveno-no-such-port 2> /dev/null"), 1);
}

}  // namespace
}  // namespace talveno::cli
