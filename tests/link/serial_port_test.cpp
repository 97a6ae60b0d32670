// SPDX-License-Identifier: MIT
// The POSIX serial layer on pseudo-terminal pairs.
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <vector>

#include "pseudo_terminal.h"
#include "serial_port.h"
#include "termios_settings_posix.h"
#include "tty_preset.h"

namespace talveno {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// A path that does not exist must fail as NotFound, keep the system's own error text, and leave
// the port closed.
TEST(SerialPort, MissingPortIsNotFound) {
    link::SerialPort port;
    EXPECT_FALSE(port.open("/dev/talveno-no-such-port"));
    EXPECT_EQ(port.lastError().kind, link::PortErrorKind::NotFound);
    EXPECT_FALSE(port.lastError().osText.empty());
    EXPECT_FALSE(port.isOpen());
}

// Two ports on one slave: the second open is refused as Busy while the first holds it, and
// succeeds once the first has closed, so close() releases the claim.
TEST(SerialPort, SecondOpenerIsRefusedAsBusy) {
    link::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    link::SerialPort first;
    link::SerialPort second;
    ASSERT_TRUE(first.open(pty.slavePath()));
    EXPECT_FALSE(second.open(pty.slavePath()));
    EXPECT_EQ(second.lastError().kind, link::PortErrorKind::Busy);
    first.close();
    EXPECT_TRUE(second.open(pty.slavePath()));
}

// The parity mode stays as the port had it; only its checking goes. Shown on
// termios records, since a pseudo-terminal forces parity off.
TEST(SerialPort, LinkSettingsKeepTheParityMode) {
    // Each termios parity bit pattern paired with the Parity that DescribeTermios should report;
    // CMSPAR with PARENB gives mark or space, and PARODD tells mark from space.
    const std::vector<std::pair<tcflag_t, link::Parity>> modes = {
        {0, link::Parity::None},
        {PARENB | PARODD, link::Parity::Odd},
        {PARENB, link::Parity::Even},
        {PARENB | PARODD | CMSPAR, link::Parity::Mark},
        {PARENB | CMSPAR, link::Parity::Space}};
    for (const auto& [bits, parity] : modes) {
        termios tio{};
        // The record starts cooked, with 7 bits, two stop bits and both kinds of flow control, so
        // each check below shows MakeLinkTermios changing it to 8 data bits, 1 stop bit, no flow
        // control and raw input.
        tio.c_cflag = bits | CS7 | CSTOPB | CRTSCTS;
        tio.c_iflag = INPCK | PARMRK | IXON | IXOFF | ICRNL;
        tio.c_lflag = ICANON | ECHO | ISIG;
        tio.c_oflag = OPOST;
        link::MakeLinkTermios(tio, 115200);
        const auto s = link::DescribeTermios(tio);
        EXPECT_EQ(s.parity, parity);
        EXPECT_FALSE(s.parityChecked);
        // Parity-error marking is checked on the raw input flags, since DescribeTermios reports
        // only whether parity is checked.
        EXPECT_EQ(tio.c_iflag & PARMRK, 0U);
        EXPECT_EQ(s.dataBits, 8);
        EXPECT_EQ(s.stopBits, 1);
        EXPECT_FALSE(s.rtsCts);
        EXPECT_FALSE(s.xonXoff);
        EXPECT_TRUE(s.raw);
        EXPECT_EQ(s.baud, 115200U);
    }
}

TEST(SerialPort, LineSettingsOnARealTerminalDevice) {
    link::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    // The slave starts at 9600 with hardware and software flow control, two stop bits and input
    // parity checking, so applyLineSettings(57600) must undo each of these on a real terminal
    // device.
    testing_support::PresetSlave(pty.slavePath(), CRTSCTS | CSTOPB, IXON | IXOFF | INPCK, B9600);

    link::SerialPort port;
    ASSERT_TRUE(port.open(pty.slavePath()));
    ASSERT_TRUE(port.applyLineSettings(57600));
    const auto s = port.currentSettings();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->baud, 57600U);
    EXPECT_EQ(s->dataBits, 8);
    EXPECT_EQ(s->stopBits, 1);
    EXPECT_FALSE(s->parityChecked);
    EXPECT_FALSE(s->rtsCts);
    EXPECT_FALSE(s->xonXoff);
    EXPECT_TRUE(s->raw);
}

// Each row pairs an asked rate with the rate that runs: the five supported rates pass through, and
// 4800, zero, negative and 230400 all fall back to 57600.
TEST(SerialPort, BaudTable) {
    const std::vector<std::pair<std::int64_t, std::uint32_t>> table = {
        {9600, 9600},  {19200, 19200}, {38400, 38400}, {57600, 57600}, {115200, 115200},
        {4800, 57600}, {0, 57600},     {-1, 57600},    {230400, 57600}};
    link::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    link::SerialPort port;
    ASSERT_TRUE(port.open(pty.slavePath()));
    // One port takes every row in turn, so each applyLineSettings must overwrite the rate left by
    // the row before, and it succeeds even for an unsupported rate.
    for (const auto& [asked, runs] : table) {
        EXPECT_EQ(link::SupportedBaud(asked), runs) << asked;
        ASSERT_TRUE(port.applyLineSettings(asked));
        EXPECT_EQ(port.currentSettings()->baud, runs) << asked;
    }
}

// The slave is preset to 19200 with RTS/CTS and XON, so after a switch to 115200, restoreSettings
// must bring the saved record back whole, cooked mode included.
TEST(SerialPort, SavedSettingsComeBack) {
    link::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    testing_support::PresetSlave(pty.slavePath(), CRTSCTS, IXON, B19200);

    link::SerialPort port;
    ASSERT_TRUE(port.open(pty.slavePath()));
    const auto before = port.currentSettings();
    // saveSettings must come before applyLineSettings, because the record it keeps is what
    // restoreSettings writes back.
    port.saveSettings();
    ASSERT_TRUE(port.applyLineSettings(115200));
    port.restoreSettings();
    const auto after = port.currentSettings();
    ASSERT_TRUE(before && after);
    EXPECT_EQ(after->baud, 19200U);
    EXPECT_TRUE(after->rtsCts);
    EXPECT_TRUE(after->xonXoff);
    EXPECT_FALSE(after->raw);
}

TEST(SerialPort, BytesBothWays) {
    link::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    link::SerialPort port;
    ASSERT_TRUE(port.open(pty.slavePath()));
    ASSERT_TRUE(port.applyLineSettings(57600));
    // This gives reads the short time-out that lets readByte come back empty when nothing waits.
    port.setTimeouts();

    // Bytes that a cooked line would change (CR, NL, ^C, XOFF) pass unchanged.
    const Bytes out = {0x77, 0x0D, 0x0A, 0x03, 0x13, 0x00, 0xFF};
    ASSERT_TRUE(port.write(out));
    ASSERT_TRUE(port.drain());
    EXPECT_EQ(pty.readExactly(out.size(), 1000ms), out);

    // value_or(99) makes a failed count fail the check instead of passing as zero.
    EXPECT_EQ(port.queuedBytes().value_or(99), 0U);
    EXPECT_FALSE(port.readByte());  // nothing waiting: back after the short time-out
    ASSERT_TRUE(pty.write(out));
    // Polls up to 100 times, 1 ms apart, until the bytes written on the master reach the port's
    // input queue.
    for (int i = 0; i < 100 && port.queuedBytes().value_or(0) < out.size(); ++i) {
        ::usleep(1000);
    }
    EXPECT_EQ(port.queuedBytes().value_or(0), out.size());
    Bytes in;
    // Reads until readByte comes back empty after its time-out, so exactly the queued bytes must
    // arrive, in order.
    while (auto b = port.readByte()) {
        in.push_back(*b);
    }
    EXPECT_EQ(in, out);
}

TEST(SerialPort, VanishedLineFailsFastAndFeedsNothing) {
    link::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    link::SerialPort port;
    ASSERT_TRUE(port.open(pty.slavePath()));
    ASSERT_TRUE(port.applyLineSettings(57600));
    // Closing both the held slave and the master leaves the port's line hung up.
    pty.releaseSlave();
    pty.closeMaster();

    // Fifty rounds show that a hung-up line gives no byte and an empty queue each time.
    for (int i = 0; i < 50; ++i) {
        EXPECT_FALSE(port.readByte());
        EXPECT_EQ(port.queuedBytes().value_or(0), 0U);
    }
    EXPECT_FALSE(port.write(Bytes{1, 2, 3}));
    (void)port.drain();
}

// A caller that waits on the port itself: bytes as soon as they come, nothing
// after the wait, and a line that went away told apart from a quiet one.
TEST(SerialPort, ReadAvailableWaitsForBytesAndTellsAHangUp) {
    link::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    link::SerialPort port;
    ASSERT_TRUE(port.open(pty.slavePath()));
    ASSERT_TRUE(port.applyLineSettings(57600));
    std::array<std::uint8_t, 16> buffer{};

    // On a quiet line the wait must run close to its full 60 ms, at least 50, and end with no
    // bytes and no failure.
    const auto quietStart = std::chrono::steady_clock::now();
    const auto quiet = port.readAvailable(buffer, 60ms);
    EXPECT_GE(std::chrono::steady_clock::now() - quietStart, 50ms);
    EXPECT_EQ(quiet.count, 0U);
    EXPECT_FALSE(quiet.failed);

    const Bytes sent = {0x77, 0x75, 0x69, 0x30, 0, 0, 0, 0x0A};
    ASSERT_TRUE(pty.write(sent));
    Bytes got;
    // Bytes may arrive split across reads, so each call appends only its count until all eight,
    // zeros included, are in.
    while (got.size() < sent.size()) {
        const auto r = port.readAvailable(buffer, 1000ms);
        ASSERT_FALSE(r.failed);
        ASSERT_GT(r.count, 0U);
        got.insert(got.end(), buffer.begin(), buffer.begin() + static_cast<long>(r.count));
    }
    EXPECT_EQ(got, sent);

    pty.releaseSlave();
    pty.closeMaster();
    const auto goneStart = std::chrono::steady_clock::now();
    // Once the line is gone, readAvailable must report failure in under 500 ms of its 1000 ms
    // wait, unlike the quiet case above.
    EXPECT_TRUE(port.readAvailable(buffer, 1000ms).failed);
    EXPECT_LT(std::chrono::steady_clock::now() - goneStart, 500ms);
}

}  // namespace
}  // namespace talveno
