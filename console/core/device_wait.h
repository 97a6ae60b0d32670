// SPDX-License-Identifier: MIT
// The bounded wait of a handler for the device's reply. The handler raises a
// request flag; the exchange scheduler takes it in the link's next cycle and
// the reply dispatcher raises the reply flag when the answer comes. Both run
// only while the main thread serves the link, so the wait serves it the whole
// time, and ends the moment the reply flag is up.
//
// Time and the serving come from a WaitContext: the program's runs Qt's event
// loop on the steady clock; tests run the exchange on a virtual one, so each
// bound is pinned to the millisecond without waiting.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "exchange_state.h"
#include "request_table.h"

namespace talveno::console {

using protocol::RequestKind;

using protocol::Millis;
using protocol::WaitSetting;

class WaitContext {
public:
    virtual ~WaitContext() = default;
    // A monotonic clock.
    [[nodiscard]] virtual Millis now() = 0;
    // Serves the link (and the window) until `done` holds or `deadline` (on
    // now()'s clock) has come. `done` is checked after every hand-off, so a
    // wait can act between a reply and the same cycle's request collection.
    virtual void serveUntil(const std::function<bool()>& done, Millis deadline) = 0;

    // A pause that keeps serving.
    void serveFor(Millis duration) {
        serveUntil([] { return false; }, now() + duration);
    }
};

// The bounds by name, as the request table gives them.
inline constexpr WaitSetting kFlashModeInWait = protocol::SpecOf(RequestKind::FlashModeIn).wait;
inline constexpr WaitSetting kFlashModeOutWait = protocol::SpecOf(RequestKind::FlashModeOut).wait;
inline constexpr WaitSetting kSectorEraseWait = protocol::SpecOf(RequestKind::SectorErase).wait;
inline constexpr WaitSetting kPageWriteWait = protocol::SpecOf(RequestKind::PageWrite).wait;
inline constexpr WaitSetting kConfigWait = protocol::SpecOf(RequestKind::ConfigRead).wait;

using Flag = std::uint8_t ExchangeFlags::*;

// Waits as `setting` says. The caller has cleared `reply` and, where the
// request goes out once, raised `request`; a repeating wait raises it itself.
// True when the reply came before the bound ran out, also in the last try;
// then a copy of the request still raised is withdrawn, so it cannot go out
// over the caller's next request. Without a reply the request stays as it is.
[[nodiscard]] bool WaitForReply(ExchangeFlags& flags, Flag request, Flag reply,
                                const WaitSetting& setting, WaitContext& context);

}  // namespace talveno::console
