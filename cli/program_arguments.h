// SPDX-License-Identifier: MIT
// The program's arguments as UTF-8, whatever the system's code page: on
// Windows main()'s argv comes in the ANSI code page, which cannot hold every
// name a user may give, so the wide command line is read instead.
#pragma once

#include <string>
#include <vector>

namespace talveno::cli {

// The arguments after the program's name.
[[nodiscard]] std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace talveno::cli
