// SPDX-License-Identifier: MIT
// Leaves a terminal device in a given state, as another program might have,
// and reads back the state a program left it in.
#pragma once

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "serial_port.h"

namespace testing_support {

// Sets the given c_cflag and c_iflag bits, a cooked line and the speed.
inline void PresetSlave(const std::string& path, tcflag_t setC, tcflag_t setI, speed_t speed) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios tio{};
    ASSERT_EQ(::tcgetattr(fd, &tio), 0);
    tio.c_cflag |= setC;
    tio.c_iflag |= setI;
    tio.c_lflag |= ICANON | ECHO;
    tio.c_oflag |= OPOST;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &tio), 0);
    ::close(fd);
}

// The settings the device has once whoever held it has let it go, as the next
// program to open it finds them.
inline std::optional<talveno::link::LineSettings> SettingsOnReopen(const std::string& path) {
    talveno::link::SerialPort after;
    if (!after.open(path)) {
        return std::nullopt;
    }
    return after.currentSettings();
}

// A port as another program might have left it: 9600 baud, RTS/CTS and
// XON/XOFF handshakes, a cooked line.
inline void PresetForeignSettings(const std::string& path) {
    PresetSlave(path, CRTSCTS, IXON, B9600);
}

// The port settings found on reopening are those PresetForeignSettings left:
// whoever held the port put them back.
inline void ExpectForeignSettingsBack(const std::optional<talveno::link::LineSettings>& settings) {
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->baud, 9600U);
    EXPECT_TRUE(settings->rtsCts);
    EXPECT_TRUE(settings->xonXoff);
    EXPECT_FALSE(settings->raw);
}

}  // namespace testing_support
