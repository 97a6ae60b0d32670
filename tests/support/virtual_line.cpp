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
    // A hung-up line fails the send, and no time passes.
    if (hungUp_) {
        return false;
    }
    // The drain returns when the last byte has left, as a real UART's does.
    now_ += LineTime(frame.size(), settings_.baud);
    const std::uint8_t command = frame[talveno::link::kCommandOffset];
    sent_.push_back({now_, command, frame[talveno::link::kArgumentOffset]});
    // The device takes the frame at the moment its last byte has left; the nth it reports is what
    // onRequest gets.
    const VirtualDevice::Taken taken = device_.take(now_, frame, arriving_);
    if (settings_.onRequest) {
        settings_.onRequest(command, taken.nth);
    }
    return true;
}

std::optional<std::size_t> VirtualLine::receive(std::span<std::uint8_t> out, Millis wait) {
    if (hungUp_) {
        return std::nullopt;
    }
    const Micros until = now_ + wait;
    // When nothing is due within the wait, the clock runs to the wait's end: from now 10 ms with a
    // 5 ms wait and the first arrival at 20 ms, now becomes 15 ms and 0 is returned.
    if (arriving_.empty() || arriving_.front().at > until) {
        now_ = until;
        return 0;
    }
    // Otherwise the clock moves only to the first arrival, not to the wait's end.
    now_ = std::max(now_, arriving_.front().at);
    std::size_t taken = 0;
    while (!arriving_.empty() && arriving_.front().at <= now_ && taken < out.size()) {
        auto& bytes = arriving_.front().bytes;
        const std::size_t n = std::min(bytes.size(), out.size() - taken);
        std::copy_n(bytes.begin(), n, out.begin() + static_cast<std::ptrdiff_t>(taken));
        taken += n;
        // An arrival bigger than the room left in out keeps its remaining bytes at the front for
        // the next call.
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        if (bytes.empty()) {
            arriving_.pop_front();
        }
    }
    return taken;
}

}  // namespace testing_support
