// talveno-cli: the production command line. Everything but Ctrl+C lives in
// the library (cli_app.h).
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "cli_app.h"
#include "exit_codes.h"
#include "terminal.h"

namespace {

// The first Ctrl+C asks the work to stop at its next safe point (a load still
// switches flash mode out); a second one ends the program at once.
extern "C" void OnInterrupt(int /*signal*/) {
    talveno::cli::InterruptFlag().store(true);
    std::signal(SIGINT, SIG_DFL);
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGINT, OnInterrupt);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    talveno::cli::RunSettings settings;
    settings.terminal = talveno::cli::StdoutIsTerminal();
    return talveno::cli::RunCli(arguments, std::cout, std::cerr, settings);
}
