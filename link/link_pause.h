// SPDX-License-Identifier: MIT
// How the serial port object passes its fixed pauses: after it holds or lets
// go of the worker, after the link switch, and while it shuts down. The
// program sleeps them (they give the worker time to finish the step it is
// in); a test that is not about the pauses hands in one that returns at once
// or only notes what was asked. The worker's own 50 ms cycle is not one of
// them: it always sleeps, its length handed to TKLCOM apart.
#pragma once

#include <chrono>
#include <functional>

namespace talveno::link {

using LinkPause = std::function<void(std::chrono::milliseconds)>;

// The program's: a plain sleep that handles no events.
void SleepPause(std::chrono::milliseconds duration);

}  // namespace talveno::link
