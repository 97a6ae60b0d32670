// SPDX-License-Identifier: MIT
// The one way the pages, the load batch and the command line ask the device
// for something: a request of a kind with its argument and payload goes in,
// its reply comes out, for the caller to decode with protocol's decoders. The
// request table (protocol/request_table.h) gives each kind its command, its
// page and its wait.
#pragma once

#include <cstdint>
#include <vector>

#include "config_record.h"
#include "flash_layout.h"
#include "request_table.h"
#include "status_block.h"

namespace talveno::console {

using protocol::Reply;
using protocol::RequestKind;
using protocol::RequestResult;

struct DeviceRequest {
    RequestKind kind = RequestKind::ConfigRead;
    std::uint8_t argument = 0;          // the sector of a SectorErase
    std::vector<std::uint8_t> payload;  // what the request carries

    static DeviceRequest Plain(RequestKind kind) { return {kind, 0, {}}; }
    static DeviceRequest Erase(std::uint8_t sector) {
        return {RequestKind::SectorErase, sector, {}};
    }
    static DeviceRequest Page(const protocol::PagePayload& page) {
        return {RequestKind::PageWrite, 0, {page.begin(), page.end()}};
    }
    // The record as it goes to the device (OutgoingRecord of the edited one).
    static DeviceRequest ConfigWrite(const protocol::ConfigRecord& outgoing) {
        return {RequestKind::ConfigWrite, 0, {outgoing.begin(), outgoing.end()}};
    }
    static DeviceRequest Status(const protocol::SimulationBlock& block) {
        return {RequestKind::Status, 0, {block.begin(), block.end()}};
    }
};

// What the pages and the load batch hold of a device: the request, nothing
// more. The console's session answers it over the exchange cycle, the command
// line over its stop-and-wait exchange; only the latter can lose its line.
class DeviceRequester {
public:
    virtual ~DeviceRequester() = default;
    [[nodiscard]] virtual Reply request(const DeviceRequest& request) = 0;
    // How many times the last request went out on the line: more than one
    // for a flash mode request leaves the device's mode unknown.
    [[nodiscard]] virtual int lastRequestSends() const = 0;
};

}  // namespace talveno::console
