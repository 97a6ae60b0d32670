// SPDX-License-Identifier: MIT
// ExchangeScheduler and ReplyDispatcher: the only meeting point of the user
// interface and the device protocol. The link worker calls them on the main
// thread, once per exchange cycle and once per received frame.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "device_request.h"
#include "exchange_state.h"
#include "link_frame.h"
#include "status_watch.h"

namespace talveno::console {

// The few things of the window the exchange reads and writes.
class ExchangeView {
public:
    virtual ~ExchangeView() = default;
    // The operator's remote control request: btGrand pressed.
    [[nodiscard]] virtual bool grandPressed() const = 0;
    // shapeGrand: lime while the device confirms remote control, silver once not.
    virtual void showRemoteActive(bool active) = 0;
    // Shows the StatusBlock just stored.
    virtual void RefreshStatusPage() = 0;
    // Text into one of the four status bar panels (UTF-8).
    virtual void SetStatusText(int panel, const std::string& text) = 0;
    // The status data turned stale (lamps without data, link panel down) or,
    // with a reply just shown, live again.
    virtual void ShowStatusStale(bool stale) = 0;
};

inline constexpr int kPortPanel = 0;
inline constexpr int kIoCountPanel = 1;
inline constexpr int kLinkPanel = 2;
inline constexpr int kClockPanel = 3;

// " I/O count: %06ld "
[[nodiscard]] std::string IoCountText(std::int32_t count);

class Exchange {
public:
    // `clock` (monotonic) times the status replies; without one the status
    // data is never judged stale.
    Exchange(ExchangeState& state, ExchangeView& view,
             std::function<std::chrono::milliseconds()> clock = {})
        : state_(state), view_(view), clock_(std::move(clock)) {}

    // One pass: at most one request is left staged, the last one wins.
    // Remote mode reconciliation comes first and alone; then the status
    // request every sixth pass on its page; then the pending requests whose
    // page is shown, in the order asked.
    void ExchangeScheduler(link::TxStaging& staging);

    // Acts on one received frame: the status and remote mode replies here,
    // any other handed to the pending request that expects it, or dropped.
    void ReplyDispatcher(std::span<const std::uint8_t> frame);

    // A new port: the status data is judged afresh.
    void restartStatusWatch() { watch_.restart(); }
    [[nodiscard]] bool statusStale() const { return watch_.stale(); }

private:
    // Stages the status request with the simulation block.
    void StageStatus(link::TxStaging& staging);
    // Hands a reply to the due request of its command; false when no request
    // expects it, it carries less than its kind's reply or its checksum fails.
    bool Answer(const protocol::RequestSpec& entry, std::span<const std::uint8_t> payload,
                bool checksumOk);

    ExchangeState& state_;
    ExchangeView& view_;
    std::function<std::chrono::milliseconds()> clock_;
    StatusWatch watch_;
};

}  // namespace talveno::console
