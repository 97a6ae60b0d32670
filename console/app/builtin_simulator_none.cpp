// SPDX-License-Identifier: MIT
#include "builtin_simulator.h"

namespace talveno::console {

QString BuiltInSimulator::UnavailableReason() {
    return QStringLiteral("This build has no built-in simulated device; run talveno-devsim.");
}

std::unique_ptr<BuiltInSimulator> BuiltInSimulator::Start(QString& error) {
    // A production build leaves the simulated device out; talveno-devsim
    // still serves a port for the console to open.
    error = QStringLiteral("This build has no built-in simulated device; run talveno-devsim.");
    return nullptr;
}

}  // namespace talveno::console
