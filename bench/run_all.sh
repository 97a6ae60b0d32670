#!/usr/bin/env bash
# Prints every benchmark figure. Usage: bench/run_all.sh [build-dir]
# Takes about five minutes: the message loads dominate.
set -euo pipefail
build=${1:-build}
"$build/bench/bench_link_idle" 10
"$build/bench/bench_console" start
"$build/bench/bench_exchange_log" 20
"$build/bench/bench_console" poll 30
"$build/bench/bench_console" load
"$build/bench/bench_console" load pace
"$build/bench/bench_console" load pace timed
"$build/bench/bench_console" load pace slow
"$build/bench/bench_console" load pace timed slow
if [[ -x "$build/bench/bench_cli_load" ]]; then
    "$build/bench/bench_cli_load" 2
    # A full image: fifteen messages and the configuration (about 14 minutes).
    "$build/bench/bench_cli_load" program 15
fi
"$(dirname "$0")/convert_memory.sh" "$build" 30
