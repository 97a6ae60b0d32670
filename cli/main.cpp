// SPDX-License-Identifier: MIT
// talveno-cli: the production command line. Everything but the stop signals,
// the arguments' and the terminal's platform details lives in the library
// (cli_app.h).
#include <iostream>
#include <string>
#include <vector>

#include "cli_app.h"
#include "program_arguments.h"
#include "stop_signals.h"
#include "terminal.h"

int main(int argc, char** argv) {
    talveno::cli::InstallStopHandlers();
    talveno::cli::PrepareTerminal();
    const std::vector<std::string> arguments = talveno::cli::ProgramArguments(argc, argv);
    talveno::cli::RunSettings settings;
    settings.terminal = talveno::cli::StdoutIsTerminal();
    settings.progressTerminal = talveno::cli::StderrIsTerminal();
    return talveno::cli::RunCli(arguments, std::cout, std::cerr, settings);
}
