// SPDX-License-Identifier: MIT
// The real programs from a test: a shell command's exit code, and
// talveno-devsim started as a program of its own (TALVENO_DEVSIM).
#pragma once

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "cli_run.h"

namespace talveno::cli::testing {

inline int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// talveno-devsim started as a program of its own on `link`, its output in
// `output`; ended by SIGINT, as an operator ends it, at stop() or at the
// latest when the test ends.
class DevsimProgram {
public:
    DevsimProgram(Scratch& scratch, const std::string& link, const std::string& options,
                  const std::string& output) {
        const std::string pidFile = scratch.path("devsim.pid");
        started_ = Shell("'" TALVENO_DEVSIM "' --link '" + link + "' " + options + " > '" + output +
                         "' 2>&1 & echo $! > '" + pidFile + "'") == 0;
        std::ifstream(pidFile) >> pid_;
        for (int i = 0; i < 200 && !std::filesystem::exists(link); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        started_ = started_ && pid_ > 0 && std::filesystem::exists(link);
    }
    ~DevsimProgram() { stop(); }
    DevsimProgram(const DevsimProgram&) = delete;
    DevsimProgram& operator=(const DevsimProgram&) = delete;

    [[nodiscard]] bool started() const { return started_; }
    // Ends it and waits until it has (it saves its state as it stops).
    void stop() {
        if (pid_ <= 0) {
            return;
        }
        ::kill(pid_, SIGINT);
        for (int i = 0; i < 300 && ::kill(pid_, 0) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = 0;
    }

private:
    bool started_ = false;
    int pid_ = 0;
};

}  // namespace talveno::cli::testing
