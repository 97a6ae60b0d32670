// SPDX-License-Identifier: MIT
#include "port_hint.h"

#include "port_failure_text.h"

namespace talveno::console {

// The shared port failure text, converted for the Qt dialogs.
QString PortFailureDetail(const link::PortError& error) {
    return QString::fromStdString(PortFailureText(error));
}

}  // namespace talveno::console
