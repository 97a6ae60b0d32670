// SPDX-License-Identifier: MIT
// A record a configuration file may hold that the console would never send
// as it stands, written out by hand with the bytes the console's page sends
// for it: the one fixture of the tests that check every program's record
// path against the console's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace testing_support {

using RecordBytes = std::array<std::uint8_t, 72>;

// Tag 0x55, message m sounding on sensor m + 1 twice, every enable 1, every
// active level 7, thresholds 128, bytes 67..71 zero.
inline RecordBytes OddFileRecord() {
    RecordBytes file{};
    file[0] = 0x55;
    for (std::size_t m = 0; m < 15; ++m) {
        file[1 + m] = static_cast<std::uint8_t>(m + 1);
        file[17 + m] = static_cast<std::uint8_t>(m + 1);
    }
    for (std::size_t s = 0; s < 15; ++s) {
        file[33 + s] = 1;
        file[49 + s] = 7;
    }
    file[65] = 128;
    file[66] = 128;
    return file;
}

// What goes to the device for it: tag 0x77, flags 0x0F, FF FF 01 and its
// own CRC-16/KERMIT, 0xAAF7, low byte first.
inline RecordBytes OddRecordOnTheWire() {
    RecordBytes wire = OddFileRecord();
    wire[0] = 0x77;
    for (std::size_t s = 0; s < 15; ++s) {
        wire[33 + s] = 0x0F;
        wire[49 + s] = 0x0F;
    }
    wire[67] = 0xFF;
    wire[68] = 0xFF;
    wire[69] = 0x01;
    wire[70] = 0xF7;
    wire[71] = 0xAA;
    return wire;
}

}  // namespace testing_support
