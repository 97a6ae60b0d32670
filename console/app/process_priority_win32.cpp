// SPDX-License-Identifier: MIT
#include <windows.h>

#include "process_priority.h"

namespace talveno::console {

// The result is ignored: if Windows refuses the change, the process keeps its priority.
void RaiseProcessPriority() {
    (void)::SetPriorityClass(::GetCurrentProcess(), HIGH_PRIORITY_CLASS);
}

}  // namespace talveno::console
