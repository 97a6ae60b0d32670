// SPDX-License-Identifier: MIT
// The configuration and status exchanges with one device.
#pragma once

#include <optional>
#include <string>

#include "config_page_model.h"
#include "device_exchange.h"
#include "status_view.h"

namespace talveno::cli {

struct RecordReply {
    RequestResult result = RequestResult::NoReply;
    console::ConfigRecord record{};
};

// CMD_CONFIG_READ: the first 72 payload bytes of the reply. A reply with
// fewer counts as none: a record half received is never taken.
[[nodiscard]] RecordReply ReadDeviceConfig(DeviceExchange& session);

// The record the console sends when the operator opens `opened` (a file's
// record) on its configuration page and writes it: tag, flags, bytes 67..69
// and checksum as its page makes them.
[[nodiscard]] console::ConfigRecord RecordToWrite(const console::ConfigRecord& opened);

// CMD_CONFIG_WRITE with RecordToWrite(opened).
[[nodiscard]] RequestResult WriteDeviceConfig(DeviceExchange& session,
                                              const console::ConfigRecord& opened);

struct StatusReply {
    RequestResult result = RequestResult::NoReply;
    protocol::DeviceStatus status{};
};

// CMD_STATUS with an idle simulation block (nothing is driven remotely).
[[nodiscard]] StatusReply ReadDeviceStatus(DeviceExchange& session);

// The 15 inputs and the two analog readings, one line each.
[[nodiscard]] std::string StatusText(const protocol::DeviceStatus& status);
// The same as one JSON object on one line, naming its port.
[[nodiscard]] std::string StatusJson(const std::string& port, const protocol::DeviceStatus& status);

// The byte offsets where two records differ, as "byte 5: 0x01 -> 0x02" lines.
[[nodiscard]] std::string RecordDifferences(const console::ConfigRecord& wanted,
                                            const console::ConfigRecord& found);

}  // namespace talveno::cli
