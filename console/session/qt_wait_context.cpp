// SPDX-License-Identifier: MIT
#include "qt_wait_context.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace talveno::console {

QtWaitContext::QtWaitContext(WaitClock clock) : clock_(std::move(clock)) {
    steady_.start();
}

Millis QtWaitContext::now() {
    return clock_ ? clock_() : Millis(steady_.elapsed());
}

void QtWaitContext::serveUntil(const std::function<bool()>& done, Millis deadline) {
    // Wakes the event loop at the deadline when nothing else comes.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    while (!done()) {
        const Millis left = deadline - now();
        if (left.count() <= 0) {
            return;
        }
        // A clock run ahead meanwhile is seen at the next hand-off at the latest.
        wake.start(static_cast<int>(left.count()));
        // One pass of the posted events, waiting for one when there is none.
        // Qt hands out in a pass only the events posted before it began, and
        // the worker posts its next hand-off only after the last one ran, so
        // `done` is looked at after every hand-off: after the reply's, before
        // the same cycle's request collection.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

}  // namespace talveno::console
