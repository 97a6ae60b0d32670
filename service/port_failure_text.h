// SPDX-License-Identifier: MIT
// What a person can do about a port that would not open or failed: the
// operating system's reason and a hint. Plain UTF-8, for the console's message
// box and for command-line programs alike.
#pragma once

#include <string>

#include "port_error.h"

namespace talveno::console {

[[nodiscard]] std::string PortFailureText(const link::PortError& error);

}  // namespace talveno::console
