// SPDX-License-Identifier: MIT
// talveno-cli load on line-timed ports: each port's drain waits for the line
// time of its bytes as a real UART's does, and each simulated device takes and
// sends bytes at 57600 baud. Prints figures; it is not a test.
//   bench_cli_load [messages]           one device, then four at once
//   bench_cli_load program [messages]   program of an image against load and
//                                       config write of the same files
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli_app.h"
#include "device_port.h"
#include "flash_layout.h"
#include "frame_assembler.h"
#include "link_frame.h"
#include "request_table.h"
#include "serial_port.h"
#include "simulator.h"
#include "wav_message.h"

namespace {

using Clock = std::chrono::steady_clock;

// The line limit of one message: 256 page requests of 268 bytes and their
// 8-byte acknowledgements, 10 bits a byte at 57600 baud.
constexpr double kLineLimitSeconds = 256.0 * (268 + 8) * 10 / 57600;

// A full-length message (65532 data bytes) in the console's WAV format.
std::string WriteMessage(const std::filesystem::path& dir) {
    const std::uint32_t size = 65532;
    std::string wav = "RIFF";
    const auto put = [&wav](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            wav.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
    };
    put(36 + size, 4);
    wav += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(8000, 4);
    put(16000, 4);
    put(2, 2);
    put(16, 2);
    wav += "data";
    put(size, 4);
    for (std::uint32_t i = 0; i < size; ++i) {
        wav.push_back(static_cast<char>((i * 37 + (i >> 9)) & 0xFF));
    }
    const auto path = dir / "bench-message.wav";
    std::ofstream(path, std::ios::binary) << wav;
    return path.string();
}

// Seconds for one talveno-cli command on a line-timed port.
double Run(const std::vector<std::string>& args) {
    talveno::cli::RunSettings settings;
    settings.lineTimedBaud = 57600;
    std::ostringstream out;
    std::ostringstream err;
    const auto start = Clock::now();
    const int code = talveno::cli::RunCli(args, out, err, settings);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (code != 0) {
        std::fprintf(stderr, "%s failed (%d):\n%s%s", args.front().c_str(), code, out.str().c_str(),
                     err.str().c_str());
        std::exit(1);
    }
    return seconds;
}

// Seconds for loading `messages` messages into `devices` devices at once.
double Load(int devices, int messages, const std::string& file) {
    talveno::devsim::SimulatorOptions options;
    options.pace = true;
    std::vector<std::unique_ptr<talveno::devsim::Simulator>> sims;
    std::vector<std::string> args = {"load"};
    for (int d = 0; d < devices; ++d) {
        sims.push_back(std::make_unique<talveno::devsim::Simulator>(options));
        if (!sims.back()->ok()) {
            std::fprintf(stderr, "simulator: %s\n", sims.back()->error().c_str());
            std::exit(1);
        }
        args.push_back("--port");
        args.push_back(sims.back()->portPath());
    }
    for (int m = 0; m < messages; ++m) {
        args.push_back(std::to_string(m) + "=" + file);
    }
    return Run(args);
}

std::unique_ptr<talveno::devsim::Simulator> PacedDevice() {
    talveno::devsim::SimulatorOptions options;
    options.pace = true;
    auto sim = std::make_unique<talveno::devsim::Simulator>(options);
    if (!sim->ok()) {
        std::fprintf(stderr, "simulator: %s\n", sim->error().c_str());
        std::exit(1);
    }
    return sim;
}

// `program` of an image of `messages` messages and a configuration, against
// `load` of the same files followed by `config write`, each on a fresh
// device; the two alternate so that a slow moment of the machine does not
// fall on one of them only.
int ProgramAgainstLoad(int messages, const std::string& file, const std::filesystem::path& dir) {
    const std::string config = (dir / "bench-config.json").string();
    const std::string image = (dir / "bench-image.tvimg").string();
    {
        const auto sim = PacedDevice();
        Run({"config", "read", "--port", sim->portPath(), "-o", config});
    }
    std::vector<std::string> files;
    for (int m = 0; m < messages; ++m) {
        files.push_back(std::to_string(m) + "=" + file);
    }
    std::vector<std::string> create = {"image", "create", image, "--config", config};
    create.insert(create.end(), files.begin(), files.end());
    Run(create);
    constexpr int kRounds = 2;
    double separate = 0;
    double whole = 0;
    for (int round = 0; round < kRounds; ++round) {
        const auto byFiles = PacedDevice();
        const auto byImage = PacedDevice();
        std::vector<std::string> load = {"load", "--port", byFiles->portPath()};
        load.insert(load.end(), files.begin(), files.end());
        const auto programRun = [&] {
            whole += Run({"program", "--port", byImage->portPath(), image});
        };
        if (round % 2 == 1) {
            programRun();
        }
        separate += Run(load);
        separate += Run({"config", "write", "--port", byFiles->portPath(), config});
        if (round % 2 == 0) {
            programRun();
        }
    }
    std::printf(
        "talveno-cli program, line-timed 57600 baud, an image of %d messages and the "
        "configuration\n",
        messages);
    std::printf(
        "  load + config write: %.2f s; program: %.2f s; %.4f of it (goal within 2 %%: "
        "%s)\n",
        separate / kRounds, whole / kRounds, whole / separate,
        whole / separate <= 1.02 ? "met" : "NOT met");
    std::filesystem::remove(config);
    std::filesystem::remove(image);
    return 0;
}

// The same load written as plainly as a stop-and-wait loader can be: each
// request written and drained, its reply awaited on the port, nothing else.
// What talveno-cli adds over it (the console's batch, its texts, its
// progress) is the difference between the two figures.
double PlainLoad(int messages, const std::string& file) {
    talveno::devsim::SimulatorOptions options;
    options.pace = true;
    talveno::devsim::Simulator sim(options);
    talveno::link::SerialPort port;
    if (!sim.ok() || talveno::link::OpenDevicePort(port, sim.portPath()) !=
                         talveno::link::DevicePortOpen::Opened) {
        std::fprintf(stderr, "plain loader: no port\n");
        std::exit(1);
    }
    port.setLineTimed(talveno::link::kDeviceBaudRate);
    const auto message = talveno::console::ReadMessageFile(file);
    talveno::link::FrameAssembler assembler;
    talveno::link::TxStaging staging;
    std::array<std::uint8_t, 512> buffer{};
    const auto ask = [&](std::uint8_t command, std::uint8_t argument,
                         std::span<const std::uint8_t> payload) {
        (void)talveno::link::SendCommand(staging, command, argument, payload.data(),
                                         static_cast<std::uint16_t>(payload.size()));
        if (!port.write({staging.txFrame.data(), staging.txLength}) || !port.drain()) {
            std::exit(1);
        }
        for (;;) {
            const auto got = port.readAvailable(buffer, std::chrono::milliseconds(1000));
            if (got.failed || got.count == 0) {
                std::fprintf(stderr, "plain loader: no reply\n");
                std::exit(1);
            }
            for (std::size_t i = 0; i < got.count; ++i) {
                if (assembler.feed(buffer[i])) {
                    return;
                }
            }
        }
    };
    const auto start = Clock::now();
    ask(talveno::protocol::CMD_FLASH_MODE, 0, {});
    for (int m = 0; m < messages; ++m) {
        ask(talveno::protocol::CMD_SECTOR_ERASE, static_cast<std::uint8_t>(m), {});
        for (std::size_t p = 0; p < talveno::protocol::kPagesPerSector; ++p) {
            const auto page = talveno::protocol::EncodePagePayload(
                *message.image, static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(p));
            ask(talveno::protocol::CMD_PAGE_WRITE, 0, page);
        }
    }
    ask(talveno::protocol::CMD_FLASH_MODE, 0, {});
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    talveno::link::CloseDevicePort(port);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const bool program = argc > 1 && std::string(argv[1]) == "program";
    if (program) {
        --argc;
        ++argv;
    }
    const int messages =
        argc > 1 ? std::clamp(std::atoi(argv[1]), 1, talveno::protocol::kSectorCount) : 2;
    const auto dir = std::filesystem::temp_directory_path();
    const std::string file = WriteMessage(dir);
    if (program) {
        const int code = ProgramAgainstLoad(messages, file, dir);
        std::filesystem::remove(file);
        return code;
    }

    const double one = Load(1, messages, file);
    const double perMessage = one / messages;
    std::printf("talveno-cli load, line-timed 57600 baud, device erase 300 ms\n");
    std::printf("  one device, %d messages: %.2f s, %.2f s per message\n", messages, one,
                perMessage);
    std::printf("  line limit %.2f s per message: %.3f of it (goal <= 13.6 s per message: %s)\n",
                kLineLimitSeconds, perMessage / kLineLimitSeconds,
                perMessage <= 13.6 ? "met" : "NOT met");
    const double plain = PlainLoad(messages, file);
    std::printf(
        "  a plain stop-and-wait loader: %.2f s; talveno-cli takes %.3f of it (goal <= "
        "1.03: %s)\n",
        plain, one / plain, one / plain <= 1.03 ? "met" : "NOT met");
    const double four = Load(4, messages, file);
    std::printf(
        "  four devices at once, %d messages each: %.2f s, %.2f x one device (goal <= "
        "1.1: %s)\n",
        messages, four, four / one, four / one <= 1.1 ? "met" : "NOT met");
    std::filesystem::remove(file);
    return 0;
}
