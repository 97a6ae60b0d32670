// SPDX-License-Identifier: MIT
// The saved settings of the open ports, kept where a signal handler can
// reach them, so that PutBackPortSettingsOnSignals can put them back when the
// program is ended by SIGTERM, SIGINT or SIGHUP.
#pragma once

#include <termios.h>

namespace talveno::link {

// Makes `saved` the settings to put back on `fd`; returns its entry, or -1
// when the table is full (that port is then left out).
[[nodiscard]] int PublishSettings(int fd, const termios& saved);
// The entry's port is closed or saves anew; -1 does nothing.
void WithdrawSettings(int entry);

}  // namespace talveno::link
