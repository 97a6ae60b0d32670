// SPDX-License-Identifier: MIT
#include "pumping.h"

#include <QCoreApplication>

namespace talveno::console {

// AllEvents includes user input, so other handlers may run inside this call.
void PumpEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace talveno::console
