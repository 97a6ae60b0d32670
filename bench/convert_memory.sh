#!/usr/bin/env bash
# talveno-cli convert on a long recording: the time and the peak memory of
# refusing it and of cutting it with --trim. Prints figures; it is not a test.
# Usage: bench/convert_memory.sh [build-dir] [minutes]
set -euo pipefail
build=${1:-build}
minutes=${2:-30}
cli="$build/cli/talveno-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sox -n -r 48000 -c 2 -b 16 "$work/long.wav" synth "$((minutes * 60))" sine 440 vol 0.3
echo "talveno-cli convert, a $minutes-minute 48 kHz stereo WAV ($(du -h "$work/long.wav" | cut -f1))"
measure() {
    local what=$1
    shift
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f "%M" -o "$work/rss" "$cli" convert "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    printf '  %-10s %6d ms, peak memory %5d MB (goal: under 60 MB)\n' "$what" \
        "$(((end - start) / 1000000))" "$(($(tail -1 "$work/rss") / 1024))"
}
measure refused "$work/long.wav" "$work/out.wav"
measure --trim "$work/long.wav" "$work/out.wav" --trim
