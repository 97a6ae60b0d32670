// SPDX-License-Identifier: MIT
// The one way a handler asks the device for something: prepare what the
// request carries, clear its reply flag, raise its request flag and wait
// within its bound. Flash mode, the sector erase, the page write and the
// configuration read and write all go through here; the request table
// (protocol/request_table.h) gives each its command and wait, and RuleOf its
// pair of ExchangeFlags.
#pragma once

#include <cstdint>

#include "device_wait.h"
#include "exchange_state.h"

namespace talveno::console {

using protocol::RequestResult;

struct DeviceRequest {
    RequestKind kind = RequestKind::ConfigRead;
    std::uint8_t sector = 0;  // SectorErase
    PagePayload page{};       // PageWrite

    static DeviceRequest Erase(std::uint8_t sector) {
        return {RequestKind::SectorErase, sector, {}};
    }
    static DeviceRequest Page(const PagePayload& page) { return {RequestKind::PageWrite, 0, page}; }
};

// The flags of a kind a handler asks for and waits on; null for the status
// and remote mode requests, which the scheduler raises by itself. `due` is up
// from the cycle the request went out on the line until its reply came.
struct RequestRule {
    Flag request;
    Flag reply;
    Flag due;
};
[[nodiscard]] RequestRule RuleOf(RequestKind kind);

// Runs one request to its end on `state`. Replied when the device answered
// within the kind's wait, else NoReply (also at once for a kind no handler
// asks for). `sends`, when given, is set to how many times the request went
// out: only flash mode goes out again within its wait.
[[nodiscard]] RequestResult RunRequest(ExchangeState& state, const DeviceRequest& request,
                                       WaitContext& context, int* sends = nullptr);

// What the pages and the load batch hold of a device: the request, nothing
// more. The console's session answers it over the exchange cycle, the command
// line over its stop-and-wait exchange; only the latter can lose its line.
class DeviceRequester {
public:
    virtual ~DeviceRequester() = default;
    [[nodiscard]] virtual RequestResult request(const DeviceRequest& request) = 0;
    // How many times the last request went out on the line: more than one
    // for a flash mode request leaves the device's mode unknown.
    [[nodiscard]] virtual int lastRequestSends() const = 0;
};

}  // namespace talveno::console
