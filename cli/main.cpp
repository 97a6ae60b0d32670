// SPDX-License-Identifier: MIT
// talveno-cli: the production command line. Everything but the stop signals
// lives in the library (cli_app.h).
#include <iostream>
#include <string>
#include <vector>

#include "cli_app.h"
#include "stop_signals.h"
#include "terminal.h"

int main(int argc, char** argv) {
    talveno::cli::InstallStopHandlers();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    talveno::cli::RunSettings settings;
    settings.terminal = talveno::cli::StdoutIsTerminal();
    settings.progressTerminal = talveno::cli::StderrIsTerminal();
    return talveno::cli::RunCli(arguments, std::cout, std::cerr, settings);
}
