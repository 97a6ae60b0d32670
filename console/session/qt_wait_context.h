// SPDX-License-Identifier: MIT
// The waits' clock and pump in the program: Qt's event loop, entered with a
// deadline, so the link worker's hand-offs run the moment it posts them.
#pragma once

#include <QElapsedTimer>
#include <functional>

#include "device_wait.h"

namespace talveno::console {

// A monotonic clock in milliseconds. The program's is the steady clock; a
// test about what follows a reply limit runs its own clock ahead instead of
// waiting the limit out.
using WaitClock = std::function<Millis()>;

class QtWaitContext final : public WaitContext {
public:
    // Unset `clock`: the steady clock from now.
    explicit QtWaitContext(WaitClock clock = {});
    [[nodiscard]] Millis now() override;
    void serveUntil(const std::function<bool()>& done, Millis deadline) override;

private:
    QElapsedTimer steady_;
    WaitClock clock_;
};

}  // namespace talveno::console
