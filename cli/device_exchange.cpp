// SPDX-License-Identifier: MIT
#include "device_exchange.h"

#include <algorithm>
#include <array>

#include "device_port.h"
#include "quoted.h"

namespace talveno::cli {

namespace {

constexpr Millis kStopLook{50};
// How often a handed-in clock is read again while nothing comes.
constexpr Millis kClockLook{5};

// The console's texts carry blanks for its status bar; a line has no use
// for them.
std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

bool SerialLine::open() {
    switch (link::OpenDevicePort(port_, link::SystemPortName(portName_))) {
        case link::DevicePortOpen::Opened:
            return true;
        case link::DevicePortOpen::CannotOpen:
            errorText_ = Trimmed(link::CannotOpenText(Quoted(portName_)));
            break;
        case link::DevicePortOpen::CannotConfigure:
            errorText_ = Quoted(portName_) + ": " + Trimmed(link::kCannotConfigureText);
            break;
    }
    errorDetail_ = port_.lastError();
    link::CloseDevicePort(port_);
    return false;
}

void SerialLine::close() {
    link::CloseDevicePort(port_);
}

Millis SerialLine::now() {
    if (clock_) {
        return clock_();
    }
    return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now().time_since_epoch());
}

bool SerialLine::send(std::span<const std::uint8_t> frame) {
    // Waiting until the request has left the line, as the console's worker
    // does, keeps the reply wait measured from the device's side.
    return port_.write(frame) && port_.drain();
}

std::optional<std::size_t> SerialLine::receive(std::span<std::uint8_t> out, Millis wait) {
    const auto got = port_.readAvailable(out, clock_ ? std::min(wait, kClockLook) : wait);
    if (got.failed) {
        return std::nullopt;
    }
    return got.count;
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
        trace_->frame(portName_, true, frame, true);
    }
    return line_.send(frame);
}

DeviceExchange::Awaited DeviceExchange::awaitReply(std::uint8_t command, Millis deadline,
                                                   Reply& reply) {
    std::array<std::uint8_t, 512> buffer{};
    const bool stoppable = waitStoppable_ && stop_ != nullptr;
    for (;;) {
        const Millis left = deadline - line_.now();
        if (left.count() <= 0 || (stoppable && stop_->load())) {
            return Awaited::TimeUp;
        }
        // Looked at for a stop every so often while nothing comes.
        const auto got = line_.receive(buffer, stoppable ? std::min(left, kStopLook) : left);
        if (!got) {
            lineError_ = "line lost: the device hung up the line";
            reply = {RequestResult::LineFailed, {}};
            return Awaited::Replied;
        }
        for (std::size_t i = 0; i < *got; ++i) {
            if (!assembler_.feed(buffer[i])) {
                continue;
            }
            const auto frame = assembler_.frame();
            const auto info = link::ParseFrame(frame);
            const bool intact = info && info->checksumOk;
            if (trace_ != nullptr) {
                trace_->frame(portName_, false, frame, intact);
            }
            if (!info || info->command != command) {
                continue;
            }
            if (!intact) {
                // Bytes changed on the line: nothing in it can be believed,
                // not even that it answers this request.
                ++damagedReplies_;
                return Awaited::Damaged;
            }
            // Bytes behind the reply belong to nothing asked for; a stop-and-wait
            // exchange has no second reply to keep them for.
            reply = {RequestResult::Replied,
                     std::vector<std::uint8_t>(info->payload.begin(), info->payload.end())};
            return Awaited::Replied;
        }
    }
}

Reply DeviceExchange::exchange(RequestKind kind, std::uint8_t argument,
                               std::span<const std::uint8_t> payload) {
    const protocol::RequestSpec& entry = protocol::SpecOf(kind);
    const protocol::WaitSetting& wait = entry.wait;
    // Each wait runs from the moment its first request has left the line.
    Millis deadline{};
    lastSends_ = 0;
    waitStoppable_ = kind == RequestKind::Status || kind == RequestKind::ConfigRead;
    for (;;) {
        if (!send(entry.command, argument, payload)) {
            lineError_ = "write failed: the port did not take the request";
            return {RequestResult::LineFailed, {}};
        }
        if (++lastSends_ == 1) {
            deadline = line_.now() + wait.bound();
        }
        // A request asked again each try goes out again only after a whole
        // try without a reply, so two are never in flight at once; a damaged
        // reply to it counts as none, as the device did act on the request.
        // Any other request is asked again at once when its reply came
        // damaged: doing it twice does no harm.
        const Millis until = wait.repeatRequest ? line_.now() + wait.tryTime : deadline;
        Reply reply;
        Awaited awaited = Awaited::Damaged;
        for (;;) {
            awaited = awaitReply(entry.command, until, reply);
            if (awaited != Awaited::Damaged || !wait.repeatRequest) {
                break;
            }
        }
        if (awaited == Awaited::Replied) {
            return reply;
        }
        // A frame cut short by a lost byte must not swallow the next reply.
        assembler_.dropPartial();
        const bool stopped = waitStoppable_ && stop_ != nullptr && stop_->load();
        const bool timeLeft =
            !stopped && (wait.repeatRequest ? lastSends_ < wait.tries : line_.now() < deadline);
        if (!timeLeft) {
            return {RequestResult::NoReply, {}};
        }
    }
}

}  // namespace talveno::cli
