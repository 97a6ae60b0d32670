// SPDX-License-Identifier: MIT
// The console state that handlers, the exchange scheduler and the reply
// dispatcher share. Main thread only; zero at start.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "config_page_model.h"
#include "pending_requests.h"
#include "status_view.h"

namespace talveno::console {

// The page shown and what the device confirmed, as 0/1 bytes.
struct ExchangeFlags {
    std::uint8_t onStatusPage = 0;
    std::uint8_t onLoadPage = 0;
    std::uint8_t onConfigPage = 0;
    std::uint8_t remoteActive = 0;   // the device confirmed remote control
    std::uint8_t togglesPrimed = 0;  // simToggles taken from a status reply
};

// Passes between two status requests while the status page is shown.
inline constexpr std::uint16_t kStatusPollPasses = 6;

struct ExchangeState {
    ExchangeFlags flags;
    // What the handlers asked for, in the order asked.
    PendingRequests pending;
    std::uint16_t statusCountdown = 0;
    std::int32_t ioCount = 0;  // counted replies, never reset
    // Replies no pending request expected (late, stray or cut short): counted
    // here and dropped.
    std::uint32_t droppedReplies = 0;
    StatusBlock statusBlock{};
    SimulationState sim;
    ConfigRecord configEdited{};
    ConfigRecord configIncoming{};
    ConfigRecord configOutgoing{};
    // Flash mode requests staged for the line, never reset: the device
    // toggles on each, so a waiting handler must know how many went out.
    std::uint32_t flashModeRequestsSent = 0;
};

}  // namespace talveno::console
