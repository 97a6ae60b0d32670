// SPDX-License-Identifier: MIT
// A FIFO where a test names a file the console should refuse. Opening a FIFO
// to read blocks until a writer comes; if the console does block, the writer
// that comes after `patience` ends the wait (with an empty file), so that a
// test fails on what the console said instead of hanging.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace testing_support {

class Fifo {
public:
    explicit Fifo(std::string path, std::chrono::milliseconds patience = std::chrono::seconds(5))
        : path_(std::move(path)) {
        made_ = ::mkfifo(path_.c_str(), 0600) == 0;
        writer_ = std::thread([this, patience] {
            const auto until = std::chrono::steady_clock::now() + patience;
            while (!done_ && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            // Opens only when a reader is blocked in its open (ENXIO otherwise).
            while (!done_) {
                const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ::close(fd);
                    unblocked = true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~Fifo() {
        done_ = true;
        writer_.join();
        ::unlink(path_.c_str());
    }
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

    [[nodiscard]] bool made() const { return made_; }
    [[nodiscard]] const std::string& path() const { return path_; }
    // Whether a reader blocked in its open and had to be let go.
    std::atomic<bool> unblocked{false};

private:
    std::string path_;
    bool made_ = false;
    std::atomic<bool> done_{false};
    std::thread writer_;
};

}  // namespace testing_support
