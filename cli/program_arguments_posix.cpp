// SPDX-License-Identifier: MIT
#include "program_arguments.h"

namespace talveno::cli {

// A name is bytes on POSIX and passes through as it came.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return {argv + 1, argv + argc};
}

}  // namespace talveno::cli
