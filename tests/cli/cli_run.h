// SPDX-License-Identifier: MIT
// Runs the command line in-process, as talveno-cli would, and keeps what it
// printed; a scratch folder per test.
#pragma once

#include <unistd.h>
#include <atomic>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_app.h"
#include "exit_codes.h"

namespace talveno::cli::testing {

struct RunResult {
    int code = -1;
    std::string out;
    std::string err;
};

inline RunResult RunIt(const std::vector<std::string>& arguments,
                       const RunSettings& settings = {}) {
    std::ostringstream out;
    std::ostringstream err;
    RunResult run;
    run.code = RunCli(arguments, out, err, settings);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// A fresh folder, removed at the end; also clears Ctrl+C left by a test.
class Scratch {
public:
    Scratch() {
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("talveno-cli-test-" + std::to_string(::getpid()) + "-" +
                std::to_string(counter.fetch_add(1)));
        std::filesystem::create_directories(dir_);
        InterruptFlag().store(false);
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        InterruptFlag().store(false);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    [[nodiscard]] std::string path(const std::string& name) const { return (dir_ / name).string(); }

private:
    std::filesystem::path dir_;
};

inline std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace talveno::cli::testing
