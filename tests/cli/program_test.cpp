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

TEST(Program, HelpVersionAndBadUsageExitCodes) {
    EXPECT_EQ(Shell("'" TALVENO_CLI "' --version > /dev/null"), 0);
    EXPECT_EQ(Shell("'" TALVENO_CLI "' load --help > /dev/null"), 0);
    EXPECT_EQ(Shell("'" TALVENO_CLI "' load > /dev/null 2>&1"), 2);
    EXPECT_EQ(Shell("'" TALVENO_CLI "' status --port /dev/talveno-no-such-port 2> /dev/null"), 1);
}

}  // namespace
}  // namespace talveno::cli
