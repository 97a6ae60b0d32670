// SPDX-License-Identifier: MIT
// The bounded wait of a handler for the device's reply. The handler adds its
// request to the pending list; the exchange scheduler takes it in the link's
// next cycle and the reply dispatcher hands it its reply when the answer
// comes. Both run only while the main thread serves the link, so the wait
// serves it the whole time, and ends the moment the reply is there.
// Time and the serving come from a WaitContext.
#pragma once

#include <chrono>
#include <cstdint>

#include "pending_requests.h"
#include "request_table.h"
#include "wait_context.h"

namespace talveno::console {

using protocol::RequestKind;

using protocol::Millis;
using protocol::WaitSetting;

// The bounds by name, as the request table gives them.
inline constexpr WaitSetting kFlashModeInWait = protocol::SpecOf(RequestKind::FlashModeIn).wait;
inline constexpr WaitSetting kFlashModeOutWait = protocol::SpecOf(RequestKind::FlashModeOut).wait;
inline constexpr WaitSetting kSectorEraseWait = protocol::SpecOf(RequestKind::SectorErase).wait;
inline constexpr WaitSetting kPageWriteWait = protocol::SpecOf(RequestKind::PageWrite).wait;
inline constexpr WaitSetting kConfigWait = protocol::SpecOf(RequestKind::ConfigRead).wait;

// Waits as `setting` says for the reply to the pending request `id`. True
// when the reply came before the bound ran out, also in the last try. A
// repeating wait raises the request again a whole try after it went out
// without a reply.
[[nodiscard]] bool WaitForReply(PendingRequests& pending, std::uint64_t id,
                                const WaitSetting& setting, WaitContext& context);

}  // namespace talveno::console
