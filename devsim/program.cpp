// SPDX-License-Identifier: MIT
#include "program.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "device_port.h"
#include "device_server.h"
#include "serial_port.h"
#include "serial_port_line.h"
#include "simulator.h"
#include "utf8_path.h"
#include "wav_export.h"

namespace talveno::devsim {

namespace {

namespace fs = std::filesystem;

// Makes `link` point at `target`. A link left behind by an earlier run is
// replaced; anything else at that path is left alone.
std::string MakeLink(const fs::path& link, const std::string& target) {
    std::error_code error;
    const auto status = fs::symlink_status(link, error);
    if (fs::is_symlink(status)) {
        fs::remove(link, error);
    } else if (fs::exists(status)) {
        return fileio::Utf8FromPath(link) + " exists and is not a symbolic link; not replaced";
    }
    fs::create_symlink(target, link, error);
    if (error) {
        return "cannot create " + fileio::Utf8FromPath(link) + ": " + error.message();
    }
    return {};
}

// Removes the link only while it still points at our side of the line.
void RemoveLink(const fs::path& link, const std::string& target) {
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(link, error)) &&
        fs::read_symlink(link, error) == target) {
        fs::remove(link, error);
    }
}

// Held for as long as this program serves on a link path: a lock on a file
// beside the link, so that a second program asked for the same path refuses
// instead of taking it over. The lock goes with the process, also when it is
// killed.
class LinkClaim {
public:
    explicit LinkClaim(const fs::path& link) : path_(fileio::Utf8FromPath(link) + ".lock") {
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd_ < 0) {
            error_ = "cannot create " + path_ + ": " + std::strerror(errno);
        } else if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            error_ =
                fileio::Utf8FromPath(link) + " is served by another talveno-devsim; not taken over";
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~LinkClaim() {
        if (fd_ >= 0) {
            ::unlink(path_.c_str());
            ::close(fd_);
        }
    }
    LinkClaim(const LinkClaim&) = delete;
    LinkClaim& operator=(const LinkClaim&) = delete;

    // Empty when the path is ours.
    [[nodiscard]] const std::string& error() const { return error_; }

private:
    std::string path_;
    int fd_ = -1;
    std::string error_;
};

int RunLink(const ProgramOptions& options, const std::atomic<bool>& stop) {
    const LogSink& log = options.simulator.log;
    const fs::path linkPath = fileio::PathFromUtf8(options.linkPath);
    const LinkClaim claim(linkPath);
    if (!claim.error().empty()) {
        log(claim.error());
        return 1;
    }
    Simulator simulator(options.simulator);
    if (!simulator.ok()) {
        log(simulator.error());
        return 1;
    }
    if (const auto error = MakeLink(linkPath, simulator.portPath()); !error.empty()) {
        log(error);
        return 1;
    }
    log(options.linkPath);
    log("serving on " + simulator.portPath() + "; Ctrl+C ends");
    while (!stop.load() && simulator.serving()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    RemoveLink(linkPath, simulator.portPath());
    return 0;
}

int RunPort(const ProgramOptions& options, const std::atomic<bool>& stop) {
    const LogSink& log = options.simulator.log;
    link::SerialPort port;
    const std::string name = link::SystemPortName(options.portName);
    // The port goes back as it was found, as the console leaves it.
    if (link::OpenDevicePort(port, name) != link::DevicePortOpen::Opened) {
        log("cannot use " + name + ": " + port.lastError().osText);
        link::CloseDevicePort(port);
        return 1;
    }
    DeviceServer server(options.simulator);
    if (!server.error().empty()) {
        log(server.error());
        link::CloseDevicePort(port);
        return 1;
    }
    SerialPortLine line(port);
    log("serving on " + name + " at " + std::to_string(link::kDeviceBaudRate) +
        " baud; Ctrl+C ends");
    server.serve(line, stop);
    // Closed by the hang-up fault: nothing left to put back.
    link::CloseDevicePort(port);
    return 0;
}

}  // namespace

int RunProgram(const ProgramOptions& options, const std::atomic<bool>& stop) {
    switch (options.mode) {
        case ProgramMode::Help:
            options.simulator.log(UsageText());
            return 0;
        case ProgramMode::ExportWav: {
            const auto error =
                ExportMessageWav(fileio::PathFromUtf8(options.simulator.stateDir),
                                 options.exportMessage, fileio::PathFromUtf8(options.exportFile));
            if (!error.empty()) {
                options.simulator.log(error);
                return 1;
            }
            return 0;
        }
        case ProgramMode::Link:
            return RunLink(options, stop);
        case ProgramMode::Port:
            return RunPort(options, stop);
    }
    return 1;
}

}  // namespace talveno::devsim
