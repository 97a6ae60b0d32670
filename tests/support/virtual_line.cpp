// SPDX-License-Identifier: MIT
#include "virtual_line.h"

#include <algorithm>

#include "link_frame.h"

namespace testing_support {

std::vector<VirtualLine::Sent> VirtualLine::sent(std::uint8_t command) const {
    return OfCommand(sent_, command);
}

void VirtualLine::inject(Micros at, std::vector<std::uint8_t> bytes) {
    Schedule(arriving_, {at, std::move(bytes)});
}

bool VirtualLine::send(std::span<const std::uint8_t> frame) {
    if (hungUp_) {
        return false;
    }
    // The drain returns when the last byte has left, as a real UART's does.
    now_ += LineTime(frame.size(), settings_.baud);
    const std::uint8_t command = frame[talveno::link::kCommandOffset];
    sent_.push_back({now_, command, frame[talveno::link::kArgumentOffset]});
    const int nth = ++counts_[command];
    if (settings_.onRequest) {
        settings_.onRequest(command, nth);
    }
    // The device takes one request at a time, in the order they came.
    const Micros start = std::max(now_, deviceFreeAt_);
    const auto handled = device_.handle(frame);
    Micros answered = start + std::chrono::duration_cast<Micros>(handled.workTime);
    if (settings_.replyDelay) {
        answered += settings_.replyDelay(command, nth);
    }
    deviceFreeAt_ = answered;
    const bool dropped = settings_.dropReply && settings_.dropReply(command, nth);
    if (!handled.reply.empty() && !dropped) {
        inject(answered + LineTime(handled.reply.size(), settings_.baud), handled.reply);
    }
    return true;
}

std::optional<std::size_t> VirtualLine::receive(std::span<std::uint8_t> out, Millis wait) {
    if (hungUp_) {
        return std::nullopt;
    }
    const Micros until = now_ + wait;
    if (arriving_.empty() || arriving_.front().at > until) {
        now_ = until;
        return 0;
    }
    now_ = std::max(now_, arriving_.front().at);
    std::size_t taken = 0;
    while (!arriving_.empty() && arriving_.front().at <= now_ && taken < out.size()) {
        auto& bytes = arriving_.front().bytes;
        const std::size_t n = std::min(bytes.size(), out.size() - taken);
        std::copy_n(bytes.begin(), n, out.begin() + static_cast<std::ptrdiff_t>(taken));
        taken += n;
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        if (bytes.empty()) {
            arriving_.pop_front();
        }
    }
    return taken;
}

}  // namespace testing_support
