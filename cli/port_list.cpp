// SPDX-License-Identifier: MIT
#include <cstdio>
#include <nlohmann/json.hpp>

#include "json_text.h"
#include "port_list.h"

namespace talveno::cli {

namespace {

// An unknown id prints "-"; a known one is cut to 16 bits and printed as four lowercase hex
// digits, 0x403 giving "0403", which with the terminator fits text.
std::string UsbId(const std::optional<int>& id) {
    if (!id) {
        return "-";
    }
    char text[8];
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(*id) & 0xFFFFU);
    return text;
}

// A dash keeps every field visible in the space-separated line when the system gave nothing.
std::string OrDash(const std::string& text) {
    return text.empty() ? "-" : text;
}

}  // namespace

std::string PortsText(const std::vector<PortInfo>& ports) {
    std::string text;
    for (const PortInfo& p : ports) {
        // One line per port, such as "COM7  USB Serial  manufacturer -  serial -  usb 0403:6001".
        text += p.name + "  " + OrDash(p.description) + "  manufacturer " + OrDash(p.manufacturer) +
                "  serial " + OrDash(p.serialNumber) + "  usb " + UsbId(p.vendorId) + ":" +
                UsbId(p.productId) + "\n";
    }
    // Only reached with text still empty, so the message replaces nothing.
    if (ports.empty()) {
        text = "no serial ports\n";
    }
    return text;
}

// Unlike PortsText, an empty list gives an empty string here, so JSON output holds only records.
std::string PortsJson(const std::vector<PortInfo>& ports) {
    // One object per line and port, in the shape of every command's results.
    std::string text;
    for (const PortInfo& p : ports) {
        // Unknown ids become JSON null rather than the dash the text form uses.
        const auto id = [](const std::optional<int>& v) {
            return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
        };
        // ordered_json keeps the keys in the order written, so port, result and error come first
        // as in other commands' records.
        const nlohmann::ordered_json record = {{"port", p.name},
                                               {"result", "found"},
                                               {"error", ""},
                                               {"description", p.description},
                                               {"manufacturer", p.manufacturer},
                                               {"serialNumber", p.serialNumber},
                                               {"vendorId", id(p.vendorId)},
                                               {"productId", id(p.productId)}};
        text += JsonText(record) + "\n";
    }
    return text;
}

}  // namespace talveno::cli
