// SPDX-License-Identifier: MIT
#include "termios_settings_posix.h"

namespace talveno::link {

namespace {

// Any baud outside the four listed cases falls to B57600, so every input yields a speed the line
// can be set to; 57600 itself also lands here.
speed_t SpeedFor(std::uint32_t baud) {
    switch (baud) {
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 115200:
            return B115200;
        default:
            return B57600;
    }
}

// The reverse mapping, used by DescribeTermios: a speed constant outside the five listed reads as
// baud 0 rather than as a guessed rate.
std::uint32_t BaudFor(speed_t speed) {
    switch (speed) {
        case B9600:
            return 9600;
        case B19200:
            return 19200;
        case B38400:
            return 38400;
        case B57600:
            return 57600;
        case B115200:
            return 115200;
        default:
            return 0;
    }
}

}  // namespace

void MakeLinkTermios(termios& tio, std::uint32_t baud) {
    // Clearing INPCK together with PARMRK leaves parity neither checked nor marked. Clearing the
    // IX flags drops software flow control, and clearing the CR/NL and ISTRIP flags passes every
    // byte through unchanged.
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF | IXANY | INPCK);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // CSIZE is a multi-bit field, so it is cleared before CS8 is set. CLOCAL ignores the modem
    // lines and CREAD enables the receiver.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    // With VMIN and VTIME both 0, read returns at once with whatever is queued, which may be
    // nothing.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    const speed_t speed = SpeedFor(SupportedBaud(baud));
    (void)::cfsetispeed(&tio, speed);
    (void)::cfsetospeed(&tio, speed);
}

LineSettings DescribeTermios(const termios& tio) {
    LineSettings s;
    s.baud = BaudFor(::cfgetospeed(&tio));
    // Only CS5..CS7 are recognised; any other field value reads as 8 data bits.
    switch (tio.c_cflag & CSIZE) {
        case CS5:
            s.dataBits = 5;
            break;
        case CS6:
            s.dataBits = 6;
            break;
        case CS7:
            s.dataBits = 7;
            break;
        default:
            s.dataBits = 8;
            break;
    }
    s.stopBits = (tio.c_cflag & CSTOPB) != 0 ? 2 : 1;
    if ((tio.c_cflag & PARENB) == 0) {
        s.parity = Parity::None;
    } else if ((tio.c_cflag & CMSPAR) != 0) {
        s.parity = (tio.c_cflag & PARODD) != 0 ? Parity::Mark : Parity::Space;
    } else {
        s.parity = (tio.c_cflag & PARODD) != 0 ? Parity::Odd : Parity::Even;
    }
    s.parityChecked = (tio.c_iflag & INPCK) != 0;
    s.rtsCts = (tio.c_cflag & CRTSCTS) != 0;
    s.xonXoff = (tio.c_iflag & (IXON | IXOFF)) != 0;
    // A line counts as raw only when canonical input, echo, signals and output processing are all
    // off and no input translation is set.
    s.raw = (tio.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (tio.c_oflag & OPOST) == 0 &&
            (tio.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP)) == 0;
    return s;
}

}  // namespace talveno::link
