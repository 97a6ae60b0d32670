// SPDX-License-Identifier: MIT
#include "virtual_link.h"

#include <algorithm>

#include "link_frame.h"

namespace testing_support {

using talveno::console::Millis;

// The port and the thread of the worker, on the virtual clock: a pause moves
// the worker's time on, the hand-offs run the exchange at once (the program's
// main thread runs them while the worker waits).
class VirtualLink::Line final : public talveno::link::CyclePort, public talveno::link::CycleHost {
public:
    explicit Line(VirtualLink& link) : link_(link) {}

    // CyclePort: what has arrived by the worker's time.
    std::optional<std::size_t> queuedBytes() override {
        auto& inFlight = link_.inFlight_;
        while (!inFlight.empty() && inFlight.front().at <= link_.stepAt_) {
            const auto& frame = inFlight.front().bytes;
            link_.arrived_.insert(link_.arrived_.end(), frame.begin(), frame.end());
            inFlight.pop_front();
        }
        return link_.arrived_.size();
    }
    std::optional<std::uint8_t> readByte() override {
        if (link_.arrived_.empty()) {
            return std::nullopt;
        }
        const std::uint8_t byte = link_.arrived_.front();
        link_.arrived_.pop_front();
        return byte;
    }
    bool write(std::span<const std::uint8_t> bytes) override {
        written_.assign(bytes.begin(), bytes.end());
        return true;
    }
    bool drain() override {
        link_.Transmit(written_);
        return true;
    }

    // CycleHost
    void setUrgent(bool /*urgent*/) override {}
    void pause(int milliseconds) override { link_.stepAt_ += Micros(milliseconds * 1000LL); }
    void DeliverFrame() override { link_.exchange_.ReplyDispatcher(link_.cycle_.assembledFrame()); }
    void CollectRequest() override {
        talveno::link::TxStaging staging;
        link_.exchange_.ExchangeScheduler(staging);
        ++link_.cycles_;
        if (staging.txPending != 0) {
            link_.cycle_.takeRequest({staging.txFrame.data(), staging.txLength});
        }
    }
    void PublishLinkState() override {}

private:
    VirtualLink& link_;
    std::vector<std::uint8_t> written_;
};

VirtualLink::VirtualLink(talveno::console::Exchange& exchange, talveno::devsim::Device& device,
                         Settings settings)
    : exchange_(exchange),
      settings_(std::move(settings)),
      device_(device, settings_.baud, settings_.replyDelay, settings_.dropReply),
      line_(std::make_unique<Line>(*this)) {}

VirtualLink::~VirtualLink() = default;

Millis VirtualLink::now() {
    return std::chrono::duration_cast<Millis>(now_);
}

std::vector<VirtualLink::Received> VirtualLink::received(std::uint8_t command) const {
    return OfCommand(received_, command);
}

void VirtualLink::inject(Micros at, std::vector<std::uint8_t> frame) {
    Schedule(inFlight_, {at, std::move(frame)});
}

void VirtualLink::serveUntil(const std::function<bool()>& done, Millis deadline) {
    // Hand-offs already due run even at a deadline of now, as pending events
    // do in the program's event loop.
    const Micros until = std::max<Micros>(deadline, now_);
    while (!done()) {
        if (stepAt_ > until) {
            now_ = std::max(now_, until);
            return;
        }
        now_ = std::max(now_, stepAt_);
        (void)cycle_.next(linkUp, *line_, *line_);
    }
}

void VirtualLink::Transmit(const std::vector<std::uint8_t>& frame) {
    const Micros lineTime = LineTime(frame.size(), settings_.baud);
    if (settings_.lineTimed) {
        stepAt_ += lineTime;  // the drain waits until the request has left
    }
    const Micros arrived = stepAt_ + (settings_.lineTimed ? Micros(0) : lineTime);
    const VirtualDevice::Taken taken = device_.take(arrived, frame, inFlight_);
    received_.push_back(
        {taken.at, frame[talveno::link::kCommandOffset], frame[talveno::link::kArgumentOffset]});
}

}  // namespace testing_support
