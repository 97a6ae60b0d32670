// SPDX-License-Identifier: MIT
// How the program is asked to stop from outside. The first request raises
// InterruptFlag (exit_codes.h): the work ends at its next safe point, puts
// the device out of flash mode and the port's settings back. A second one
// ends the program at once, the port's settings still put back.
#pragma once

namespace talveno::cli {

// Called once, by the program, before any port opens.
void InstallStopHandlers();

}  // namespace talveno::cli
