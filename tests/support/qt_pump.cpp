// SPDX-License-Identifier: MIT
#include "qt_pump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

namespace testing_support {

// A condition that never holds makes PumpUntil serve events for the whole duration; its false
// result is dropped.
void PumpFor(std::chrono::milliseconds duration) {
    (void)PumpUntil([] { return false; }, duration);
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // done is checked before the deadline, so one that already holds returns true even with a zero
    // limit.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace testing_support
