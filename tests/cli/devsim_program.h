// SPDX-License-Identifier: MIT
// The real programs from a test: a shell command's exit code, and
// talveno-devsim started as a program of its own (TALVENO_DEVSIM).
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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
// latest when the test ends. It is the test's own child (the shell execs
// it), so its end is seen at once by waitpid.
class DevsimProgram {
public:
    DevsimProgram(const std::string& link, const std::string& options, const std::string& output) {
        const std::string command = "exec '" TALVENO_DEVSIM "' --link '" + link + "' " + options +
                                    " > '" + output + "' 2>&1";
        const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
        pid_t pid = 0;
        // posix_spawn takes argv as char* const[]; the strings are not changed.
        if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv),
                          environ) != 0) {
            return;
        }
        pid_ = pid;
        for (int i = 0; i < 200 && !std::filesystem::exists(link) && running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        started_ = std::filesystem::exists(link) && running();
    }
    ~DevsimProgram() { stop(); }
    DevsimProgram(const DevsimProgram&) = delete;
    DevsimProgram& operator=(const DevsimProgram&) = delete;

    [[nodiscard]] bool started() const { return started_; }
    // Ends it and waits until it has (it saves its state as it stops); one
    // that does not end within 3 s is killed.
    void stop() {
        if (pid_ <= 0) {
            return;
        }
        ::kill(pid_, SIGINT);
        for (int i = 0; i < 300 && running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (running()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = 0;
    }

private:
    // False once it has ended (and been reaped).
    bool running() {
        if (reaped_) {
            return false;
        }
        reaped_ = ::waitpid(pid_, nullptr, WNOHANG) != 0;
        return !reaped_;
    }

    bool started_ = false;
    bool reaped_ = false;
    pid_t pid_ = 0;
};

}  // namespace talveno::cli::testing
