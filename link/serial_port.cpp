// SPDX-License-Identifier: MIT
#include "serial_port.h"

#include <thread>

#include "line_clock.h"

namespace talveno::link {

std::uint32_t SupportedBaud(std::int64_t requested) {
    switch (requested) {
        case 9600:
        case 19200:
        case 38400:
        case 57600:
        case 115200:
            return static_cast<std::uint32_t>(requested);
        default:
            return 57600;
    }
}

bool SerialPort::write(std::span<const std::uint8_t> bytes) {
    if (!writeToDriver(bytes)) {
        return false;
    }
    lineClock_->written(bytes.size());
    return true;
}

bool SerialPort::drain() {
    const bool drained = drainDriver();
    // Outside the port's lock, as a driver's drain would not hold up a read.
    std::this_thread::sleep_until(lineClock_->freeAt());
    return drained;
}

void SerialPort::setLineTimed(std::uint32_t baud) {
    lineClock_->setBaud(baud);
}

}  // namespace talveno::link
