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
    void ExchangeScheduler(link::TxStaging& staging);

    // Acts on one received frame by its command byte.
    void ReplyDispatcher(std::span<const std::uint8_t> frame);

    // A new port: the status data is judged afresh.
    void restartStatusWatch() { watch_.restart(); }
    [[nodiscard]] bool statusStale() const { return watch_.stale(); }

private:
    // Stages the request of `kind` with what it carries.
    void Stage(RequestKind kind, link::TxStaging& staging);
    // The reply to a request of `kind` came: its acknowledgement goes up when
    // the request went out and waits for it.
    void Acknowledge(RequestKind kind);

    ExchangeState& state_;
    ExchangeView& view_;
    std::function<std::chrono::milliseconds()> clock_;
    StatusWatch watch_;
};

}  // namespace talveno::console
