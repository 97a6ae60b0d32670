// SPDX-License-Identifier: MIT
// One device on one line, spoken to stop-and-wait: write a request, wait on
// the line for the reply frame within the request table's wait, feed the
// bytes to the frame assembler, and return as soon as the reply is complete.
// The request table (protocol/request_table.h) gives the command, the wait
// and whether the request goes out again each try, as for the console.
// Not thread-safe: one exchange per line, one thread per exchange.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device_requester.h"
#include "frame_assembler.h"
#include "output.h"
#include "port_error.h"
#include "request_table.h"
#include "serial_port.h"

namespace talveno::cli {

using protocol::Millis;
using protocol::RequestKind;
using protocol::RequestResult;

// The line as the exchange uses it, with its clock: a serial port on the
// steady clock in the program, a simulated device on a virtual clock in tests.
class ExchangeLine {
public:
    virtual ~ExchangeLine() = default;
    [[nodiscard]] virtual Millis now() = 0;
    // Writes the whole frame and waits until it has left; false when the line
    // took it not.
    [[nodiscard]] virtual bool send(std::span<const std::uint8_t> frame) = 0;
    // Waits up to `wait` for bytes, then takes those waiting, up to
    // out.size(): how many (0 when nothing came), nothing when the line failed.
    [[nodiscard]] virtual std::optional<std::size_t> receive(std::span<std::uint8_t> out,
                                                             Millis wait) = 0;
};

// The device's serial port, opened and closed as the console does it: its
// settings are saved on open and put back on close.
class SerialLine final : public ExchangeLine {
public:
    explicit SerialLine(std::string portName) : portName_(std::move(portName)) {}
    ~SerialLine() override { close(); }
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // On failure error() holds the console's text (blanks trimmed),
    // errorDetail() the system's reason.
    [[nodiscard]] bool open();
    void close();
    // Makes the drain wait for the line time of the bytes, as a real UART's
    // does, on a pseudo-terminal (tests and benchmarks).
    void setLineTimed(std::uint32_t baud) { port_.setLineTimed(baud); }
    // Runs the waits on `clock` instead of the steady clock; the port is then
    // looked at again every few milliseconds, so that a clock run ahead ends
    // a wait without its real length passing (tests).
    void setClock(std::function<Millis()> clock) { clock_ = std::move(clock); }

    [[nodiscard]] const std::string& error() const { return errorText_; }
    [[nodiscard]] const link::PortError& errorDetail() const { return errorDetail_; }

    Millis now() override;
    bool send(std::span<const std::uint8_t> frame) override;
    std::optional<std::size_t> receive(std::span<std::uint8_t> out, Millis wait) override;

private:
    std::string portName_;
    std::function<Millis()> clock_;
    link::SerialPort port_;
    std::string errorText_;
    link::PortError errorDetail_;
};

using protocol::Reply;

class DeviceExchange final : public console::DeviceRequester {
public:
    // `trace` may be null.
    DeviceExchange(ExchangeLine& line, std::string portName, Trace* trace)
        : line_(line), portName_(std::move(portName)), trace_(trace) {}

    // One request of `kind` and its reply: a frame whose command byte is the
    // request's and whose checksum holds. Frames with another command (late
    // replies) are passed over; a frame cut short is dropped when a try runs
    // out; a reply with a bad checksum is no reply (counted): the request is
    // asked again within its wait, a repeating one (flash mode) only when its
    // try is over.
    [[nodiscard]] Reply exchange(RequestKind kind, std::uint8_t argument,
                                 std::span<const std::uint8_t> payload);
    // The same, as the console's pages and load batch ask.
    [[nodiscard]] Reply request(const console::DeviceRequest& request) override {
        return exchange(request.kind, request.argument, request.payload);
    }

    [[nodiscard]] const std::string& portName() const { return portName_; }
    // Why the line failed, after a LineFailed.
    [[nodiscard]] const std::string& lineError() const { return lineError_; }
    // A stop (Ctrl+C) ends the wait for a reply to a request that changes
    // nothing on the device (status, configuration read) at once; any other
    // request is waited for to its end. May be null.
    void setStop(const std::atomic<bool>* stop) { stop_ = stop; }
    // How many times the last exchange's request went out on the line.
    [[nodiscard]] int lastSends() const { return lastSends_; }
    [[nodiscard]] int lastRequestSends() const override { return lastSends_; }
    // Replies passed over for a bad checksum since the exchange began.
    [[nodiscard]] int damagedReplies() const { return damagedReplies_; }

private:
    [[nodiscard]] bool send(std::uint8_t command, std::uint8_t argument,
                            std::span<const std::uint8_t> payload);
    enum class Awaited { Replied, Damaged, TimeUp };
    // Waits until `deadline` (on the line's clock) for the reply to `command`:
    // Replied with `reply` set (also LineFailed), Damaged at the first reply
    // to it with a bad checksum, TimeUp.
    [[nodiscard]] Awaited awaitReply(std::uint8_t command, Millis deadline, Reply& reply);

    ExchangeLine& line_;
    std::string portName_;
    Trace* trace_;
    link::FrameAssembler assembler_;
    link::TxStaging staging_;
    std::string lineError_;
    int lastSends_ = 0;
    int damagedReplies_ = 0;
    const std::atomic<bool>* stop_ = nullptr;
    bool waitStoppable_ = false;  // the request under way changes nothing
};

}  // namespace talveno::cli
