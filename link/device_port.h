// SPDX-License-Identifier: MIT
// The one way a program opens the device's port and lets go of it: the
// console's serial port object and the command line both open it so, and
// both put its settings back when they are done.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "serial_port.h"

namespace talveno::link {

// The device's line: 57600 baud, 8 data bits, 1 stop bit, no handshake.
inline constexpr std::int32_t kDeviceBaudRate = 57600;

enum class DevicePortOpen {
    Opened,
    CannotOpen,       // the port is not open; port.lastError() tells why
    CannotConfigure,  // the port is open and its settings saved, but it refused the line
};

// Opens `systemName`, empties its queues, saves its settings (DTR and RTS
// included) and sets the line at `baud`, the time-outs and the queue sizes.
[[nodiscard]] DevicePortOpen OpenDevicePort(SerialPort& port, const std::string& systemName,
                                            std::int32_t baud = kDeviceBaudRate);

// Puts back the settings the port had when OpenDevicePort saved them, and
// closes it. Does nothing to a port that is not open.
void CloseDevicePort(SerialPort& port);

// The texts of the two failures; blanks as the console shows them.
[[nodiscard]] std::string CannotOpenText(std::string_view portName);
inline constexpr std::string_view kCannotConfigureText = " Error configuration COM-port ! ";

}  // namespace talveno::link
