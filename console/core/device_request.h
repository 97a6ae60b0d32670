// SPDX-License-Identifier: MIT
// The console's answer to a DeviceRequest: the request joins the exchange's
// pending list, and the handler waits within its bound, serving the link,
// until the dispatcher hands it its reply.
#pragma once

#include "device_requester.h"
#include "device_wait.h"
#include "exchange_state.h"

namespace talveno::console {

// Runs one request to its end on `state`: Replied with the reply's payload
// when the device answered within the kind's wait, else NoReply (also at once
// for the status and remote mode requests, which the scheduler sends by
// itself). `sends`, when given, is set to how many times the request went
// out: only flash mode goes out again within its wait.
[[nodiscard]] Reply RunRequest(ExchangeState& state, const DeviceRequest& request,
                               WaitContext& context, int* sends = nullptr);

}  // namespace talveno::console
