// SPDX-License-Identifier: MIT
// DTR and RTS around a port's use: held inactive while the link has the port,
// put back as they were afterwards, as on Windows. Pseudo-terminals have no
// modem lines, so this program carries a stand-in for the part of a serial
// driver that keeps them: its ioctl() answers the four modem-line requests for
// terminals whose driver refuses them and passes everything else on. Our own
// code runs unchanged on top of it.
#include <dlfcn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <map>
#include <mutex>

#include "pseudo_terminal.h"
#include "serial_port.h"

namespace {

std::mutex linesMutex;
// Per device, as a UART keeps its lines whoever holds it. A port starts with
// both raised, as a driver raises them on open.
std::map<dev_t, int> linesByDevice;

int DeviceLines(dev_t device) {
    std::lock_guard lock(linesMutex);
    const auto it = linesByDevice.find(device);
    return it == linesByDevice.end() ? (TIOCM_DTR | TIOCM_RTS) : it->second;
}

bool IsModemRequest(unsigned long request) {
    return request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC;
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    using Ioctl = int (*)(int, unsigned long, ...);
    static const auto real = reinterpret_cast<Ioctl>(::dlsym(RTLD_NEXT, "ioctl"));
    const int result = real(fd, request, arg);
    struct stat st {};
    if (result == 0 || errno != ENOTTY || !IsModemRequest(request) || ::fstat(fd, &st) != 0 ||
        !S_ISCHR(st.st_mode)) {
        return result;
    }
    auto* lines = static_cast<int*>(arg);
    const int now = DeviceLines(st.st_rdev);
    std::lock_guard lock(linesMutex);
    switch (request) {
        case TIOCMGET:
            *lines = now;
            return 0;
        case TIOCMSET:
            linesByDevice[st.st_rdev] = *lines;
            return 0;
        case TIOCMBIS:
            linesByDevice[st.st_rdev] = now | *lines;
            return 0;
        default:
            linesByDevice[st.st_rdev] = now & ~*lines;
            return 0;
    }
}

namespace talveno {
namespace {

struct LinesRow {
    const char* name;
    int before;
};

void PrintTo(const LinesRow& row, std::ostream* os) {
    *os << row.name;
}

class ModemLines : public testing::TestWithParam<LinesRow> {};

TEST_P(ModemLines, HeldInactiveThenPutBack) {
    const LinesRow& row = GetParam();
    link::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    struct stat st {};
    ASSERT_EQ(::stat(pty.slavePath().c_str(), &st), 0);
    {
        std::lock_guard lock(linesMutex);
        // Another program left the lines so; CTS stands for an input line.
        linesByDevice[st.st_rdev] = row.before | TIOCM_CTS;
    }

    link::SerialPort port;
    ASSERT_TRUE(port.open(pty.slavePath()));
    port.saveSettings();
    ASSERT_TRUE(port.applyLineSettings(57600));
    EXPECT_EQ(DeviceLines(st.st_rdev), TIOCM_CTS);
    port.restoreSettings();
    EXPECT_EQ(DeviceLines(st.st_rdev), row.before | TIOCM_CTS);
    port.close();
}

INSTANTIATE_TEST_SUITE_P(SerialPort, ModemLines,
                         testing::Values(LinesRow{"BothRaised", TIOCM_DTR | TIOCM_RTS},
                                         LinesRow{"OnlyDtr", TIOCM_DTR},
                                         LinesRow{"OnlyRts", TIOCM_RTS}, LinesRow{"NoneRaised", 0}),
                         [](const testing::TestParamInfo<LinesRow>& info) {
                             return info.param.name;
                         });

// A port whose lines could not be read gets none written back.
TEST(SerialPortModemLines, NothingPutBackWithoutASave) {
    link::PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    struct stat st {};
    ASSERT_EQ(::stat(pty.slavePath().c_str(), &st), 0);
    link::SerialPort port;
    ASSERT_TRUE(port.open(pty.slavePath()));
    ASSERT_TRUE(port.applyLineSettings(57600));
    port.restoreSettings();
    EXPECT_EQ(DeviceLines(st.st_rdev), 0);
}

}  // namespace
}  // namespace talveno
