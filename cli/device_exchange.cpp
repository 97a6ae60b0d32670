#include "device_exchange.h"

#include <array>

namespace talveno::cli {

DeviceExchange::DeviceExchange(std::string portName, Trace* trace)
    : portName_(std::move(portName)), trace_(trace) {}

bool DeviceExchange::open() {
    if (!port_.open(link::SystemPortName(portName_))) {
        errorText_ = "Can't open " + portName_;
        errorDetail_ = port_.lastError();
        return false;
    }
    port_.purge();
    if (!port_.applyLineSettings(kBaudRate)) {
        errorText_ = "Error configuration COM-port !";
        errorDetail_ = port_.lastError();
        port_.close();
        return false;
    }
    port_.setTimeouts();
    return true;
}

void DeviceExchange::close() {
    port_.close();
}

bool DeviceExchange::send(std::uint8_t command, std::uint8_t argument,
                          std::span<const std::uint8_t> payload) {
    if (!link::SendCommand(staging_, command, argument, payload.data(),
                           static_cast<std::uint16_t>(payload.size()))) {
        return false;
    }
    const std::span<const std::uint8_t> frame(staging_.txFrame.data(), staging_.txLength);
    staging_.txPending = 0;
    if (trace_ != nullptr) {
        trace_->frame(portName_, true, frame);
    }
    // Waiting until the request has left the line, as the console's worker
    // does, keeps the reply wait measured from the device's side.
    return port_.write(frame) && port_.drain();
}

Reply DeviceExchange::awaitReply(std::uint8_t command,
                                 std::chrono::steady_clock::time_point deadline) {
    std::array<std::uint8_t, 512> buffer{};
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        if (left.count() <= 0) {
            return {ExchangeResult::NoReply, {}};
        }
        const auto got = port_.readAvailable(buffer, left);
        if (got.failed) {
            errorText_ = "line lost";
            errorDetail_ = {link::PortErrorKind::Io, 0, "the device hung up the line"};
            return {ExchangeResult::LineFailed, {}};
        }
        for (std::size_t i = 0; i < got.count; ++i) {
            if (!assembler_.feed(buffer[i])) {
                continue;
            }
            const auto frame = assembler_.frame();
            if (trace_ != nullptr) {
                trace_->frame(portName_, false, frame);
            }
            const auto info = link::ParseFrame(frame);
            if (!info || info->command != command) {
                continue;
            }
            // Bytes behind the reply belong to nothing asked for; a stop-and-wait
            // exchange has no second reply to keep them for.
            return {ExchangeResult::Replied,
                    std::vector<std::uint8_t>(info->payload.begin(), info->payload.end())};
        }
    }
}

Reply DeviceExchange::exchange(std::uint8_t command, std::uint8_t argument,
                               std::span<const std::uint8_t> payload, const WaitBounds& bounds) {
    const int rounds = bounds.resendEachTry ? bounds.tries : 1;
    const auto perRound = bounds.resendEachTry ? bounds.step : bounds.total();
    for (int round = 0; round < rounds; ++round) {
        if (!send(command, argument, payload)) {
            errorText_ = "write failed";
            errorDetail_ = {link::PortErrorKind::Io, 0, "the port did not take the request"};
            return {ExchangeResult::LineFailed, {}};
        }
        Reply reply = awaitReply(command, std::chrono::steady_clock::now() + perRound);
        if (reply.result != ExchangeResult::NoReply) {
            return reply;
        }
        // A frame cut short by a lost byte must not swallow the next reply.
        assembler_.dropPartial();
    }
    return {ExchangeResult::NoReply, {}};
}

}  // namespace talveno::cli
