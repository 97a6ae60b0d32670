// SPDX-License-Identifier: MIT
#include "device_port.h"

namespace talveno::link {

namespace {
// A hint to the driver; far above what one exchange cycle receives.
constexpr std::size_t kQueueSize = 4096;
}  // namespace

DevicePortOpen OpenDevicePort(SerialPort& port, const std::string& systemName, std::int32_t baud) {
    if (!port.open(systemName)) {
        return DevicePortOpen::CannotOpen;
    }
    port.purge();
    port.saveSettings();
    if (!port.applyLineSettings(baud)) {
        return DevicePortOpen::CannotConfigure;
    }
    port.setTimeouts();
    port.setQueueSizes(kQueueSize, kQueueSize);
    return DevicePortOpen::Opened;
}

void CloseDevicePort(SerialPort& port) {
    if (port.isOpen()) {
        port.restoreSettings();
        port.close();
    }
}

std::string CannotOpenText(std::string_view portName) {
    return "  Can't open " + std::string(portName) + "   ";
}

}  // namespace talveno::link
