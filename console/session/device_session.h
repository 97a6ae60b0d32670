// SPDX-License-Identifier: MIT
// The device session: the console's one connection to the device. It owns the
// exchange state, the scheduler and dispatcher, and the serial port object,
// and it serves the link's hand-offs. Pages ask it for requests and never
// reach the link or the window.
//
// It also holds the one policy for what may happen while a handler waits for
// the device: a close or a port change would pull the link from under the
// wait, and a second batch would starve the first; a page change is allowed
// (the waits on the page left then run out with their messages).
#pragma once

#include <memory>

#include "device_request.h"
#include "exchange.h"
#include "exchange_client.h"
#include "exchange_state.h"
#include "frame_log.h"
#include "klcom.h"
#include "qt_wait_context.h"
#include "trend_record.h"

namespace talveno::console {

enum class Interruption { Close, PortChange, PageChange, SecondBatch };
enum class Refusal { None, RemoteControl, Busy };

class DeviceSession final : public link::ExchangeClient, public DeviceRequester {
public:
    // `view` is what the exchange shows in the window; it must outlive the
    // session. The waits run on `clock` (the steady clock unless given). The
    // link starts with startLink().
    explicit DeviceSession(ExchangeView& view, WaitClock clock = {});
    ~DeviceSession() override;
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    // Adds the request to the pending list and waits within its bound,
    // serving the link; the reply when the device answered.
    [[nodiscard]] Reply request(const DeviceRequest& request) override;
    [[nodiscard]] int lastRequestSends() const override { return lastRequestSends_; }

    // Why `what` may not happen now, or Refusal::None.
    [[nodiscard]] Refusal refusal(Interruption what) const;

    // Marks a handler that waits for the device or serves the link.
    class BusyScope {
    public:
        explicit BusyScope(DeviceSession& session) : session_(session) { ++session_.busyDepth_; }
        ~BusyScope() { --session_.busyDepth_; }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        DeviceSession& session_;
    };
    [[nodiscard]] bool busy() const { return busyDepth_ > 0; }

    // Exchange cycles served so far (scheduler passes), for the figures.
    [[nodiscard]] std::uint64_t schedulerPasses() const { return passes_; }

    [[nodiscard]] ExchangeState& state() { return state_; }
    [[nodiscard]] WaitContext& waits() { return waits_; }
    // A new port: its status data is judged afresh.
    void restartStatusWatch() { exchange_.restartStatusWatch(); }
    // The device stopped answering the status requests (StatusWatch).
    [[nodiscard]] bool statusStale() const { return exchange_.statusStale(); }
    // Creates the serial port object and its worker (port closed, link
    // disabled); about 400 ms, its pauses passed by `pause`, its worker's
    // cycle `cycleMs` long.
    void startLink(link::PortNameMap names, link::LinkPause pause = {},
                   int cycleMs = link::LinkCycle::kCycleMs);
    // The serial port object; null before startLink and after shutDownLink.
    [[nodiscard]] link::TKLCOM* klcom() { return klcom_.get(); }
    // Stops the worker and puts the port back (FormClose's last step).
    void shutDownLink() { klcom_.reset(); }

    // Where the exchange log and the trend window record while they are
    // open: every frame out and in, and every status block shown. Null when
    // closed, so the link spends nothing on them. The session does not own
    // them; whoever sets one clears it before it goes.
    void setFrameLog(FrameLog* log) { frameLog_ = log; }
    void setTrendRecord(TrendRecord* record) { trendRecord_ = record; }
    // The analog thresholds as the configuration page holds them now, typed
    // or not yet written: what the trend draws. The page keeps it up to date.
    void setPageThresholds(const TrendThresholds& thresholds) { pageThresholds_ = thresholds; }
    [[nodiscard]] const TrendThresholds& pageThresholds() const { return pageThresholds_; }

    // Link hand-offs (main thread, while the worker waits).
    void ReplyDispatcher(std::span<const std::uint8_t> frame) override;
    void ExchangeScheduler(link::TxStaging& staging) override;

private:
    // The window's view, with a trend sample taken each time the exchange
    // shows a new status block.
    class SampledView final : public ExchangeView {
    public:
        explicit SampledView(DeviceSession& session) : session_(session) {}
        [[nodiscard]] bool grandPressed() const override { return session_.view_.grandPressed(); }
        void showRemoteActive(bool active) override { session_.view_.showRemoteActive(active); }
        void RefreshStatusPage() override;
        void SetStatusText(int panel, const std::string& text) override {
            session_.view_.SetStatusText(panel, text);
        }
        void ShowStatusStale(bool stale) override { session_.view_.ShowStatusStale(stale); }

    private:
        DeviceSession& session_;
    };

    ExchangeView& view_;
    SampledView sampledView_{*this};
    ExchangeState state_;
    QtWaitContext waits_;
    Exchange exchange_{state_, sampledView_, [this] { return waits_.now(); }};
    FrameLog* frameLog_ = nullptr;
    TrendRecord* trendRecord_ = nullptr;
    TrendThresholds pageThresholds_{};
    int busyDepth_ = 0;
    std::uint64_t passes_ = 0;
    int lastRequestSends_ = 0;
    // Declared last: destroyed first, while everything its hand-offs reach
    // still exists.
    std::unique_ptr<link::TKLCOM> klcom_;
};

}  // namespace talveno::console
