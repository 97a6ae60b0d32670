// SPDX-License-Identifier: MIT
// The serial ports the system knows, with what it knows of each.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace talveno::cli {

struct PortInfo {
    std::string name;  // as --port takes it
    std::string description;
    std::string manufacturer;
    std::string serialNumber;
    std::optional<int> vendorId;  // USB ids, when the system knows them
    std::optional<int> productId;
};

// False in a build without the port enumeration.
[[nodiscard]] bool PortListAvailable();
[[nodiscard]] std::vector<PortInfo> ListPorts();

[[nodiscard]] std::string PortsText(const std::vector<PortInfo>& ports);
// One JSON object per line and port: port, result ("found"), error, then
// the port's details.
[[nodiscard]] std::string PortsJson(const std::vector<PortInfo>& ports);

}  // namespace talveno::cli
