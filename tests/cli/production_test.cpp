// SPDX-License-Identifier: MIT
// talveno-cli on the production path as an engineer runs it, against
// talveno-devsim misbehaving on purpose: a results reader that goes away, a
// full disk, replies damaged on the line, a device whose flash mode toggled
// twice, stop signals for every command, inputs checked before the port, and
// outputs that are no regular files. One row a case; each ends in its own
// exit code and text, and the device, the port and the files as they must be.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "cli_run.h"
#include "devsim_program.h"
#include "quick_erase.h"
#include "wav_files.h"

namespace talveno::cli {
namespace {

using testing::DevsimProgram;
using testing::Scratch;
using testing::Shell;

// What a row's command and checks can use.
struct Bench {
    Scratch& scratch;
    std::string port;       // the device's line
    std::string deviceLog;  // talveno-devsim -v: one line per request
    std::string a;          // two message files
    std::string b;

    [[nodiscard]] std::string path(const std::string& name) const { return scratch.path(name); }
    [[nodiscard]] std::string deviceText() const {
        const auto bytes = testing::FileBytes(deviceLog);
        return {bytes.begin(), bytes.end()};
    }
};

struct ProductionCase {
    const char* name;
    const char* deviceOptions;  // talveno-devsim's fault options
    // The program's arguments; "{port}", "{dir}/", "{a}" and "{b}" are
    // filled in.
    std::string arguments;
    // How the shell runs it: "{run}" is the program with its arguments and
    // its standard error into {dir}/err, "{code}" keeps its exit code, even
    // inside a pipeline, "{log}" is the device's log. Empty: its standard
    // output into {dir}/out.
    std::string shell;
    int exitCode;
    std::string errorText;  // in its standard error
    std::function<void(const Bench&)> prepare;
    std::function<void(const Bench&)> check;
};

void PrintTo(const ProductionCase& row, std::ostream* out) {
    *out << row.name;
}

std::string Replaced(std::string text, std::string_view mark, const std::string& by) {
    for (std::size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + by.size())) {
        text.replace(at, mark.size(), by);
    }
    return text;
}

std::string Filled(std::string text, const Bench& bench) {
    text = Replaced(text, "{port}", "'" + bench.port + "'");
    text = Replaced(text, "{dir}/", bench.path(""));
    text = Replaced(text, "{a}", "'" + bench.a + "'");
    return Replaced(text, "{b}", "'" + bench.b + "'");
}

// The device is out of flash mode and takes a load: the next load works.
void NextLoadWorks(const Bench& bench) {
    EXPECT_EQ(Shell("'" TALVENO_CLI "' -q load --port '" + bench.port + "' 9='" + bench.a +
                    "' > /dev/null 2>&1"),
              0);
}

class Production : public ::testing::TestWithParam<ProductionCase> {};

TEST_P(Production, EndsWithItsOwnCodeAndLeavesEverythingRight) {
    const ProductionCase& row = GetParam();
    Scratch scratch;
    Bench bench{scratch, scratch.path("port"), scratch.path("devsim.txt"), scratch.path("a.wav"),
                scratch.path("b.wav")};
    testing_support::WriteFile(bench.a, testing_support::WavBytes(testing_support::Ramp(3000, 1)));
    testing_support::WriteFile(bench.b, testing_support::WavBytes(testing_support::Ramp(2000, 2)));
    // No row is about the erase's working time: a short one keeps the loads
    // quick.
    DevsimProgram device(bench.port,
                         "-v " + testing_support::QuickEraseOption() + " " + row.deviceOptions,
                         bench.deviceLog);
    ASSERT_TRUE(device.started());
    if (row.prepare) {
        row.prepare(bench);
    }
    const std::string code = bench.path("code");
    const std::string err = bench.path("err");
    std::string shell =
        row.shell.empty() ? "{run} > '" + bench.path("out") + "'; {code}" : row.shell;
    shell = Replaced(shell, "{run}",
                     "'" TALVENO_CLI "' " + Filled(row.arguments, bench) + " 2> '" + err + "'");
    shell = Replaced(shell, "{code}", "echo $? > '" + code + "'");
    shell = Replaced(shell, "{log}", "'" + bench.deviceLog + "'");
    ASSERT_EQ(Shell(shell), 0) << shell;
    int exitCode = -1;
    std::ifstream(code) >> exitCode;
    const auto errBytes = testing::FileBytes(err);
    const std::string errText(errBytes.begin(), errBytes.end());
    EXPECT_EQ(exitCode, row.exitCode) << errText;
    EXPECT_NE(errText.find(row.errorText), std::string::npos) << errText;
    if (row.check) {
        row.check(bench);
    }
}

// A stop signal, as an operator's Ctrl+C, once the device has the request
// `command` (as talveno-devsim -v logs it, "0x20"): the program is then in
// its wait for the reply. Given up after 5 s without the request.
std::string StoppedBy(const std::string& signal, const std::string& command) {
    return "{run} > /dev/null & pid=$!; i=0; until grep -q '<- " + command +
           "' {log} || [ $i -ge 500 ]; do sleep 0.01; i=$((i+1)); done; kill -" + signal +
           " $pid; wait $pid; {code}";
}

void NoRequestReachedTheDevice(const Bench& bench) {
    EXPECT_EQ(bench.deviceText().find("<- 0x"), std::string::npos) << bench.deviceText();
}

void FileIsAbsent(const Bench& bench, const std::string& name) {
    EXPECT_FALSE(std::filesystem::exists(bench.path(name))) << name;
}

void ReadConfigInto(const Bench& bench, const std::string& name) {
    ASSERT_EQ(Shell("'" TALVENO_CLI "' config read --port '" + bench.port + "' -o '" +
                    bench.path(name) + "' > /dev/null 2>&1"),
              0);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, Production,
    ::testing::Values(
        // 1. The reader of the results went away after the first line: the
        // load goes on to its end, flash mode out included, and says so.
        ProductionCase{"ResultsReaderGoneMidLoad",
                       "",
                       "load --port {port} 0={a} 1={b}",
                       "( {run}; {code} ) | head -1 > /dev/null",
                       kExitOutput,
                       "the results could not be written",
                       {},
                       NextLoadWorks},
        // 2. A full disk under the results.
        ProductionCase{"LoadResultsOnAFullDisk",
                       "",
                       "-q load --port {port} --json 0={a}",
                       "{run} > /dev/full; {code}",
                       kExitOutput,
                       "standard output: the results could not be written (No space",
                       {},
                       NextLoadWorks},
        ProductionCase{"StatusOnAFullDisk",
                       "",
                       "status --port {port}",
                       "{run} > /dev/full; {code}",
                       kExitOutput,
                       "the results could not be written",
                       {},
                       {}},
        ProductionCase{"ConfigReadOnAFullDisk",
                       "",
                       "config read --port {port}",
                       "{run} > /dev/full; {code}",
                       kExitOutput,
                       "the results could not be written",
                       {},
                       {}},
        // 4. A reply damaged on the line is no reply: asked again, counted,
        // marked in --trace; what is saved is what the device holds.
        ProductionCase{
            "DamagedConfigReplyAskedAgain",
            "--corrupt 0x60:1",
            "--trace config read --port {port} -o {dir}/first.klc",
            "",
            0,
            "BAD CHECKSUM",
            {},
            [](const Bench& bench) {
                ReadConfigInto(bench, "second.klc");
                EXPECT_EQ(testing::FileBytes(bench.path("first.klc")),
                          testing::FileBytes(bench.path("second.klc")));
                const auto err = testing::FileBytes(bench.path("err"));
                EXPECT_NE(
                    std::string(err.begin(), err.end()).find("1 damaged replies (bad checksum)"),
                    std::string::npos);
            }},
        ProductionCase{"DamagedConfigRepliesNeverSaved",
                       "--corrupt 0x60:0",
                       "config read --port {port} -o {dir}/x.klc",
                       "",
                       kExitDevice,
                       "Устройство не отвечает!",
                       {},
                       [](const Bench& bench) { FileIsAbsent(bench, "x.klc"); }},
        // The read-back after a write came damaged: asked again, and the
        // device is not blamed for what the line did.
        ProductionCase{"DamagedReadBackIsAskedAgain",
                       "--corrupt 0x60:2",
                       "config write --port {port} {dir}/c.klc",
                       "",
                       0,
                       "",
                       [](const Bench& bench) { ReadConfigInto(bench, "c.klc"); },
                       {}},
        // 5. Flash mode toggles: a request that went out twice leaves the
        // device's mode unknown, never a success.
        ProductionCase{"FlashModeRepliesDropped",
                       "--drop 0x70:2",
                       "load --port {port} 0={a}",
                       "",
                       kExitModeUnknown,
                       "the device may still be in flash mode; switch it off and on",
                       {},
                       {}},
        ProductionCase{"FlashModeAnsweredAfter600ms",
                       "--reply-delay 0x70:600",
                       "load --port {port} 0={a}",
                       "",
                       kExitModeUnknown,
                       "switch it off and on",
                       {},
                       [](const Bench& bench) {
                           EXPECT_EQ(bench.deviceText().find("sector erase"), std::string::npos)
                               << bench.deviceText();
                       }},
        // 7. Every command ends on the first stop signal, with its code.
        ProductionCase{"StatusOfASilentDeviceStoppedBySigterm",
                       "--drop 0x20:0",
                       "status --port {port}",
                       StoppedBy("TERM", "0x20"),
                       143,
                       "",
                       {},
                       {}},
        ProductionCase{"ConfigReadStoppedBySigint",
                       "--drop 0x60:0",
                       "config read --port {port} -o {dir}/x.klc",
                       StoppedBy("INT", "0x60"),
                       130,
                       "",
                       {},
                       [](const Bench& bench) { FileIsAbsent(bench, "x.klc"); }},
        ProductionCase{"ConfigWriteStoppedBySighup",
                       "--drop 0x50:0",
                       "config write --port {port} {dir}/c.json",
                       StoppedBy("HUP", "0x50"),
                       129,
                       "interrupted",
                       [](const Bench& bench) { ReadConfigInto(bench, "c.json"); },
                       {}},
        // 8. Checked before the port opens: nothing goes to the device.
        ProductionCase{"OutputExtensionBeforeThePort",
                       "",
                       "config read --port {port} -o {dir}/x.txt",
                       "",
                       kExitUsage,
                       "not a .klc or .json file",
                       {},
                       NoRequestReachedTheDevice},
        ProductionCase{"OutputFolderBeforeThePort",
                       "",
                       "config read --port {port} -o {dir}/no-such-folder/x.klc",
                       "",
                       kExitUsage,
                       "no such folder",
                       {},
                       NoRequestReachedTheDevice},
        ProductionCase{"JsonOverOneMebibyteRefused", "",
                       "config write --port {port} {dir}/big.json", "", kExitUsage,
                       "big.json: larger than 1 MiB: not a configuration file",
                       [](const Bench& bench) {
                           testing::WriteText(bench.path("big.json"),
                                              "{\"" + std::string(2 << 20, 'k') + "\": 1}");
                       },
                       [](const Bench& bench) {
                           EXPECT_LT(std::filesystem::file_size(bench.path("err")), 400U);
                           NoRequestReachedTheDevice(bench);
                       }},
        ProductionCase{"ControlCharactersInAPortNameEscaped",
                       "",
                       "status --port \"$(printf 'no\\033[2J\\tport')\"",
                       "",
                       kExitDevice,
                       "no\\x1B[2J\\tport",
                       {},
                       [](const Bench& bench) {
                           const auto err = testing::FileBytes(bench.path("err"));
                           EXPECT_EQ(std::count(err.begin(), err.end(), '\033'), 0);
                       }},
        // 6. An output that is no regular file is never replaced.
        ProductionCase{"ConfigToAFifoRefused", "", "config convert {dir}/c.klc {dir}/fifo.json", "",
                       kExitUsage, "a FIFO (named pipe), not a regular file",
                       [](const Bench& bench) {
                           ReadConfigInto(bench, "c.klc");
                           ASSERT_EQ(::mkfifo(bench.path("fifo.json").c_str(), 0644), 0);
                       },
                       [](const Bench& bench) {
                           EXPECT_EQ(std::filesystem::status(bench.path("fifo.json")).type(),
                                     std::filesystem::file_type::fifo);
                       }},
        // What engineers expect of a flasher: -p, --trim with --convert, the
        // exit codes in --help.
        ProductionCase{"ShortPortOptionAndTrimWithConvert", "",
                       "load -p {port} --convert --trim 3={dir}/long.wav", "", 0, "",
                       [](const Bench& bench) {
                           // Five seconds at 16 kHz: the device would not take it as it is.
                           testing_support::WavFields fields;
                           fields.sampleRate = 16000;
                           testing_support::WriteFile(
                               bench.path("long.wav"),
                               testing_support::WavBytes(testing_support::Ramp(160000, 3), fields));
                       },
                       NextLoadWorks},
        ProductionCase{"HelpListsEveryExitCode",
                       "",
                       "--help",
                       "",
                       0,
                       "",
                       {},
                       [](const Bench& bench) {
                           const auto out = testing::FileBytes(bench.path("out"));
                           const std::string help(out.begin(), out.end());
                           for (const char* code :
                                {"\n  0 ", "\n  1 ", "\n  2 ", "\n  3 ", "\n  4 ", "\n  130 ",
                                 "143 by SIGTERM", "129 by SIGHUP"}) {
                               EXPECT_NE(help.find(code), std::string::npos) << code;
                           }
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talveno::cli
