// SPDX-License-Identifier: MIT
// The waits' clock and pump in the program: Qt's event loop, entered with a
// deadline, so the link worker's hand-offs run the moment it posts them.
#pragma once

#include <QElapsedTimer>

#include "device_wait.h"

namespace talveno::console {

class QtWaitContext final : public WaitContext {
public:
    QtWaitContext();
    [[nodiscard]] Millis now() override;
    void serveUntil(const std::function<bool()>& done, Millis deadline) override;

private:
    QElapsedTimer clock_;
};

}  // namespace talveno::console
