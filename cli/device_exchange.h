// One device on one serial port, spoken to stop-and-wait: write a request,
// wait on the port for the reply frame within the console's bounds, feed the
// bytes to the frame assembler, and return as soon as the reply is complete.
// Not thread-safe: one session per port, one thread per session.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "frame_assembler.h"
#include "output.h"
#include "port_error.h"
#include "serial_port.h"

namespace talveno::cli {

inline constexpr std::int64_t kBaudRate = 57600;

// How long the console waits for a reply: `tries` steps of `step`. A request
// sent again each try goes out again only after a whole step without a reply,
// so two are never in flight at once.
struct WaitBounds {
    int tries = 0;
    std::chrono::milliseconds step{0};
    bool resendEachTry = false;
    [[nodiscard]] std::chrono::milliseconds total() const { return tries * step; }
};

inline constexpr WaitBounds kFlashModeInWait{8, std::chrono::milliseconds(500), true};
inline constexpr WaitBounds kFlashModeOutWait{10, std::chrono::milliseconds(500), true};
inline constexpr WaitBounds kEraseWait{20, std::chrono::milliseconds(500), false};
inline constexpr WaitBounds kPageWriteWait{20, std::chrono::milliseconds(50), false};
inline constexpr WaitBounds kConfigWait{10, std::chrono::milliseconds(500), false};
inline constexpr WaitBounds kStatusWait{10, std::chrono::milliseconds(500), false};

enum class ExchangeResult {
    Replied,
    NoReply,     // nothing answered within the bounds
    LineFailed,  // the port refused a write or the line went away
};

struct Reply {
    ExchangeResult result = ExchangeResult::NoReply;
    std::vector<std::uint8_t> payload;  // the reply's payload bytes as they came
};

class DeviceExchange {
public:
    // `trace` may be null.
    DeviceExchange(std::string portName, Trace* trace);

    // Opens the port at 57600 baud, 8N1, no handshake. On failure error()
    // holds the console's text, errorDetail() the OS reason.
    [[nodiscard]] bool open();
    void close();

    // Makes drain() wait for the line time of the bytes, as a real UART's
    // does, on a pseudo-terminal (tests and benchmarks).
    void setLineTimed(std::uint32_t baud) { port_.setLineTimed(baud); }

    // One request and its reply: a frame whose command byte is `command`.
    // Frames with another command (late replies) are passed over.
    [[nodiscard]] Reply exchange(std::uint8_t command, std::uint8_t argument,
                                 std::span<const std::uint8_t> payload, const WaitBounds& bounds);

    [[nodiscard]] const std::string& portName() const { return portName_; }
    [[nodiscard]] const std::string& error() const { return errorText_; }
    [[nodiscard]] const link::PortError& errorDetail() const { return errorDetail_; }

private:
    [[nodiscard]] bool send(std::uint8_t command, std::uint8_t argument,
                            std::span<const std::uint8_t> payload);
    // Waits until `deadline` for the reply to `command`. LineFailed when the
    // line went away.
    [[nodiscard]] Reply awaitReply(std::uint8_t command,
                                   std::chrono::steady_clock::time_point deadline);

    std::string portName_;
    Trace* trace_;
    link::SerialPort port_;
    link::FrameAssembler assembler_;
    link::TxStaging staging_;
    std::string errorText_;
    link::PortError errorDetail_;
};

}  // namespace talveno::cli
