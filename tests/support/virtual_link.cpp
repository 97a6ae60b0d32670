#include "virtual_link.h"

#include <algorithm>

#include "link_frame.h"

namespace testing_support {

using talveno::console::Millis;

VirtualLink::VirtualLink(talveno::console::Exchange& exchange, talveno::devsim::Device& device,
                         Settings settings)
    : exchange_(exchange), device_(device), settings_(std::move(settings)) {}

Millis VirtualLink::now() {
    return std::chrono::duration_cast<Millis>(now_);
}

Micros VirtualLink::LineTime(std::size_t bytes) const {
    return Micros(static_cast<std::int64_t>(bytes) * 10 * 1'000'000 / settings_.baud);
}

std::vector<VirtualLink::Received> VirtualLink::received(std::uint8_t command) const {
    std::vector<Received> of;
    std::copy_if(received_.begin(), received_.end(), std::back_inserter(of),
                 [&](const Received& r) { return r.command == command; });
    return of;
}

void VirtualLink::inject(Micros at, std::vector<std::uint8_t> frame) {
    const auto place = std::upper_bound(inFlight_.begin(), inFlight_.end(), at,
                                        [](Micros t, const InFlight& f) { return t < f.arrives; });
    inFlight_.insert(place, {at, std::move(frame)});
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
        (void)RunStep();
    }
}

bool VirtualLink::RunStep() {
    switch (step_) {
        case Step::Pause: {
            stepAt_ += settings_.cycle;
            if (!linkUp) {
                step_ = Step::Publish;
                return false;
            }
            // What has arrived by the end of the pause is read and assembled.
            while (!inFlight_.empty() && inFlight_.front().arrives <= stepAt_) {
                toDeliver_.push_back(std::move(inFlight_.front().frame));
                inFlight_.pop_front();
            }
            step_ = toDeliver_.empty() ? Step::Collect : Step::Deliver;
            return false;
        }
        case Step::Deliver:
            exchange_.ReplyDispatcher(toDeliver_.front());
            toDeliver_.pop_front();
            if (toDeliver_.empty()) {
                step_ = Step::Collect;
            }
            return true;
        case Step::Collect: {
            talveno::link::TxStaging staging;
            exchange_.ExchangeScheduler(staging);
            ++cycles_;
            step_ = Step::Publish;
            if (staging.txPending == 0) {
                return true;
            }
            const std::vector<std::uint8_t> frame(staging.txFrame.begin(),
                                                  staging.txFrame.begin() + staging.txLength);
            const Micros lineTime = LineTime(frame.size());
            if (settings_.lineTimed) {
                stepAt_ += lineTime;
            }
            // The device takes one request at a time, in the order they came.
            const Micros arrived =
                std::max(stepAt_ + (settings_.lineTimed ? Micros(0) : lineTime), deviceFreeAt_);
            const std::uint8_t command = frame[talveno::link::kCommandOffset];
            received_.push_back({arrived, command, frame[talveno::link::kArgumentOffset]});
            const int nth = ++counts_[command];
            const auto handled = device_.handle(frame);
            Micros answered = arrived + std::chrono::duration_cast<Micros>(handled.workTime);
            if (settings_.replyDelay) {
                answered += settings_.replyDelay(command, nth);
            }
            deviceFreeAt_ = answered;
            const bool dropped = settings_.dropReply && settings_.dropReply(command, nth);
            if (!handled.reply.empty() && !dropped) {
                inject(answered + LineTime(handled.reply.size()), handled.reply);
            }
            return true;
        }
        case Step::Publish:
            step_ = Step::Pause;
            return true;
    }
    return false;
}

}  // namespace testing_support
