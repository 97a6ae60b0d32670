// SPDX-License-Identifier: MIT
// Whether the status page's data is still the device's: a device that stops
// answering (cable pulled, device off) would otherwise leave the last values
// on screen as if live. The data is stale once a status request has gone
// without any reply for kStatusSilence; the next reply of any kind (a
// configuration read on another page as well) makes the link live again. Only time spent asking
// counts: while no status requests go out (another page is shown) nothing is waited for.
#pragma once

#include <chrono>
#include <optional>

#include "request_table.h"

namespace talveno::console {

inline constexpr std::chrono::milliseconds kStatusSilence =
    protocol::SpecOf(protocol::RequestKind::Status).silence;

class StatusWatch {
public:
    using Millis = std::chrono::milliseconds;

    // A status request was staged at `now`.
    void requestSent(Millis now);
    // A reply came; true when the data was stale until now.
    [[nodiscard]] bool replied();
    // No status requests go out now: an unanswered one no longer counts.
    void paused() { waitingSince_.reset(); }
    // True when the data turned stale at `now` (once per silence).
    [[nodiscard]] bool check(Millis now);
    // Starts afresh, as on a new port: live, nothing waited for.
    void restart();

    [[nodiscard]] bool stale() const { return stale_; }

private:
    std::optional<Millis> waitingSince_;  // the oldest unanswered request
    bool stale_ = false;
};

}  // namespace talveno::console
