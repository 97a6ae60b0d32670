// SPDX-License-Identifier: MIT
#include "device_session.h"

namespace talveno::console {

// Only the view and the clock are taken here; the port object stays null until startLink.
DeviceSession::DeviceSession(ExchangeView& view, WaitClock clock)
    : view_(view), waits_(std::move(clock)) {}

void DeviceSession::startLink(link::PortNameMap names, link::LinkPause pause, int cycleMs) {
    klcom_ = std::make_unique<link::TKLCOM>(*this, std::move(names), std::move(pause), cycleMs);
}

DeviceSession::~DeviceSession() = default;

Reply DeviceSession::request(const DeviceRequest& request) {
    // Raises busyDepth_ for the whole wait, so handlers the event loop runs meanwhile see
    // refusal() answer Busy; the scope lowers it again on return or exception.
    BusyScope busy(*this);
    return RunRequest(state_, request, waits_, &lastRequestSends_);
}

Refusal DeviceSession::refusal(Interruption what) const {
    // Checked before the busy test, so RemoteControl wins when both hold; only SecondBatch skips
    // this check.
    if (what != Interruption::SecondBatch && view_.grandPressed()) {
        // Remote control must be cancelled first: the device is being driven.
        return Refusal::RemoteControl;
    }
    // Only PageChange gets past a busy session: during a request a Close gets Busy, while a
    // PageChange gets None.
    if (what != Interruption::PageChange && busy()) {
        return Refusal::Busy;
    }
    return Refusal::None;
}

void DeviceSession::ReplyDispatcher(std::span<const std::uint8_t> frame) {
    if (frameLog_ != nullptr) {
        frameLog_->received(waits_.now(), frame);
    }
    exchange_.ReplyDispatcher(frame);
}

void DeviceSession::ExchangeScheduler(link::TxStaging& staging) {
    ++passes_;
    exchange_.ExchangeScheduler(staging);
    if (frameLog_ != nullptr) {
        // What is staged when the scheduler returns is what the worker writes.
        if (staging.txPending != 0) {
            frameLog_->sent(waits_.now(), {staging.txFrame.data(), staging.txLength});
        } else {
            frameLog_->tick(waits_.now());
        }
    }
}

void DeviceSession::SampledView::RefreshStatusPage() {
    if (session_.trendRecord_ != nullptr) {
        // The sample is recorded before the window refreshes, stamped with the wait clock's time.
        session_.trendRecord_->add(session_.waits_.now(), session_.state_.statusBlock);
    }
    session_.view_.RefreshStatusPage();
}

}  // namespace talveno::console
