// SPDX-License-Identifier: MIT
// The real programs end to end: talveno-devsim keeping its state in a folder,
// talveno-cli loading a message into it, and the device's own WAV export
// giving back the message's samples.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "cli_run.h"
#include "devsim_program.h"
#include "pseudo_terminal.h"
#include "quick_erase.h"
#include "tty_preset.h"
#include "wav_files.h"

namespace talveno::cli {
namespace {

using namespace std::chrono_literals;
using testing::DevsimProgram;
using testing::Scratch;
using testing::Shell;

TEST(Program, LoadsAMessageThatTheDeviceExportsUnchanged) {
    Scratch scratch;
    const std::string link = scratch.path("port");
    const std::string state = scratch.path("state");
    // The erase's working time is not the point here.
    DevsimProgram device(link, testing_support::QuickEraseOption() + " --state '" + state + "'",
                         "/dev/null");
    ASSERT_TRUE(device.started());

    const auto samples = testing_support::Ramp(20002, 11);  // ends in a nonzero sample
    const std::string message = scratch.path("m.wav");
    testing_support::WriteFile(message, testing_support::WavBytes(samples));
    const std::string log = scratch.path("out.txt");
    const int code = Shell("'" TALVENO_CLI "' load --port '" + link + "' 7='" + message + "' > '" +
                           log + "' 2>&1");
    device.stop();  // the device saves its FLASH as it stops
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

// The program's own stop signals: Ctrl+C, a kill or a closed terminal each
// end the load after a page, switch flash mode out (the device saw it twice),
// put the port's settings back and exit as the signal says.
struct StopSignal {
    const char* name;
    int exitCode;
};

class ProgramStop : public ::testing::TestWithParam<StopSignal> {};

TEST_P(ProgramStop, EndsTheLoadLeavesFlashModeAndPutsThePortBack) {
    const StopSignal& c = GetParam();
    Scratch scratch;
    const std::string link = scratch.path("port");
    const std::string deviceLog = scratch.path("devsim.txt");
    DevsimProgram device(link, "-v", deviceLog);
    ASSERT_TRUE(device.started());
    // As another program might have left the port.
    testing_support::PresetForeignSettings(link);
    const std::string message = scratch.path("m.wav");
    testing_support::WriteFile(message, testing_support::WavBytes(testing_support::Ramp(60000)));
    const std::string codeFile = scratch.path("code");
    // The device's 300 ms erase and 256 pages keep the first message busy for
    // most of a second: the signal comes in the middle of it.
    const int shell = Shell("'" TALVENO_CLI "' load --port '" + link + "' 1='" + message + "' 2='" +
                            message + "' > /dev/null 2>&1 & pid=$!; sleep 0.3; " + "kill -" +
                            c.name + " $pid; wait $pid; echo $? > '" + codeFile + "'");
    EXPECT_EQ(shell, 0);
    int code = -1;
    std::ifstream(codeFile) >> code;
    const auto settings = testing_support::SettingsOnReopen(link);
    device.stop();
    EXPECT_EQ(code, c.exitCode);
    const auto log = testing::FileBytes(deviceLog);
    const std::string text(log.begin(), log.end());
    std::size_t flashModes = 0;
    for (auto at = text.find("<- 0x70"); at != std::string::npos;
         at = text.find("<- 0x70", at + 1)) {
        ++flashModes;
    }
    EXPECT_EQ(flashModes, 2U) << text;
    EXPECT_EQ(text.find("<- 0x88 sector erase, arg 2"), std::string::npos) << text;
    testing_support::ExpectForeignSettingsBack(settings);
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramStop,
                         ::testing::Values(StopSignal{"INT", 130}, StopSignal{"TERM", 143},
                                           StopSignal{"HUP", 129}),
                         [](const auto& info) { return std::string(info.param.name); });

// A second stop signal, while the first is still served (a silent device's
// flash mode tries take 4 s), ends the program at once, by the signal, with
// the port's settings put back.
TEST(Program, ASecondSignalEndsAtOnceAndPutsThePortBack) {
    Scratch scratch;
    link::PseudoTerminal line;  // a device that never answers
    ASSERT_TRUE(line.ok());
    testing_support::PresetSlave(line.slavePath(), CRTSCTS, IXON, B9600);
    const std::string message = scratch.path("m.wav");
    testing_support::WriteFile(message, testing_support::WavBytes(testing_support::Ramp(1000)));
    const std::string port = line.slavePath();
    const std::string argument = "1=" + message;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
        ::execl(TALVENO_CLI, TALVENO_CLI, "load", "--port", port.c_str(), argument.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    // The first flash mode request: the port is open, the handlers are set.
    const bool asked = !line.read(5s).empty();
    ::kill(pid, SIGINT);
    std::this_thread::sleep_for(100ms);
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT)
        << "ended by exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    const auto settings = testing_support::SettingsOnReopen(port);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->baud, 9600U);
    EXPECT_TRUE(settings->rtsCts);
    EXPECT_TRUE(settings->xonXoff);
}

// A run that ends normally leaves the port as it found it.
TEST(Program, PutsThePortsSettingsBackAfterARun) {
    Scratch scratch;
    const std::string link = scratch.path("port");
    DevsimProgram device(link, "", "/dev/null");
    ASSERT_TRUE(device.started());
    testing_support::PresetForeignSettings(link);
    EXPECT_EQ(Shell("'" TALVENO_CLI "' status --port '" + link + "' > /dev/null 2>&1"), 0);
    const auto settings = testing_support::SettingsOnReopen(link);
    testing_support::ExpectForeignSettingsBack(settings);
}

TEST(Program, HelpVersionAndBadUsageExitCodes) {
    EXPECT_EQ(Shell("'" TALVENO_CLI "' --version > /dev/null"), 0);
    EXPECT_EQ(Shell("'" TALVENO_CLI "' load --help > /dev/null"), 0);
    EXPECT_EQ(Shell("'" TALVENO_CLI "' load > /dev/null 2>&1"), 2);
    EXPECT_EQ(Shell("'" TALVENO_CLI "' status --port /dev/talveno-no-such-port 2> /dev/null"), 1);
}

// Every option each command's --help lists is in the bash completion and
// in the man page: an option added to one is added to all three.
TEST(Program, CompletionAndManPageListEveryOption) {
    const auto text = [](const std::string& path) {
        const auto bytes = testing::FileBytes(path);
        return std::string(bytes.begin(), bytes.end());
    };
    const std::string completion =
        text(TALVENO_SOURCE_DIR "/packaging/talveno-cli.bash-completion");
    const std::string man = text(TALVENO_SOURCE_DIR "/packaging/man/talveno-cli.1.scd");
    ASSERT_FALSE(completion.empty());
    ASSERT_FALSE(man.empty());
    const std::vector<std::vector<std::string>> commands = {{},
                                                            {"ports"},
                                                            {"status"},
                                                            {"load"},
                                                            {"config", "read"},
                                                            {"config", "write"},
                                                            {"config", "show"},
                                                            {"config", "convert"},
                                                            {"convert"}};
    for (std::vector<std::string> command : commands) {
        command.emplace_back("--help");
        const testing::RunResult help = testing::RunIt(command);
        ASSERT_EQ(help.code, 0);
        std::istringstream lines(help.out.substr(0, help.out.find("\nExit codes:")));
        for (std::string line; std::getline(lines, line);) {
            // "  -p,--port TEXT ...   serial port": the option's names.
            if (!line.starts_with("  -")) {
                continue;
            }
            std::istringstream names(line.substr(2, line.find(' ', 2) - 2));
            for (std::string name; std::getline(names, name, ',');) {
                if (name == "-h") {
                    continue;
                }
                EXPECT_NE(completion.find(name), std::string::npos) << name << " in completion";
                EXPECT_NE(man.find("*" + name + "*"), std::string::npos) << name << " in man";
            }
        }
    }
}

}  // namespace
}  // namespace talveno::cli
