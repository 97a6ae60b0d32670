// SPDX-License-Identifier: MIT
// The build without Qt Serial Port: no port enumeration.
#include "port_list.h"

namespace talveno::cli {

bool PortListAvailable() {
    return false;
}

std::vector<PortInfo> ListPorts() {
    return {};
}

}  // namespace talveno::cli
