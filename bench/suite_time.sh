#!/usr/bin/env bash
# How long the test suite takes: runs ctest N times (default 3) in a built
# folder with -j JOBS (default 2) and prints each run's wall time, the median,
# the time summed per label, the slowest ten tests of the median run and any
# failure. Extra arguments go to ctest, e.g. -L fast; TIMES_OUT=FILE keeps
# the median run's "seconds name" lines.
#   bench/suite_time.sh [build-dir] [runs] [ctest arguments...]
# Measure on an otherwise idle machine: the tests sleep more than they compute,
# so other load shows up as wall time.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
runs=${2:-3}
shift $(($# < 2 ? $# : 2))
jobs=${JOBS:-2}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

walls=()
failed=0
for ((run = 1; run <= runs; run++)); do
    start=$(date +%s.%N)
    (cd "$build" && QT_QPA_PLATFORM=offscreen ctest -j"$jobs" "$@" >"$scratch/run$run.txt" 2>&1) ||
        failed=1
    end=$(date +%s.%N)
    wall=$(echo "$end - $start" | bc)
    walls+=("$wall")
    printf 'run %d: %.1f s wall, %s\n' "$run" "$wall" \
        "$(grep -E 'tests passed' "$scratch/run$run.txt" || echo 'no result')"
    grep -E '\*\*\*Failed|\*\*\*Timeout|\*\*\*Exception' "$scratch/run$run.txt" || true
done

# The median run's per-test times: "seconds name".
median_run=$(for i in "${!walls[@]}"; do echo "${walls[$i]} $((i + 1))"; done | sort -n |
    sed -n "$(((runs + 1) / 2))p" | cut -d' ' -f2)
printf 'median: %.1f s wall (run %d of %d, ctest -j%d %s)\n' \
    "${walls[$((median_run - 1))]}" "$median_run" "$runs" "$jobs" "$*"
sed -nE 's/.*Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2 \1/p' "$scratch/run$median_run.txt" |
    sort -rn >"$scratch/times.txt"

for label in fast realtime package; do
    (cd "$build" && ctest -N -L "^$label\$") | sed -nE 's/^ *Test +#[0-9]+: ([^ ]+).*$/\1/p' \
        >"$scratch/label.txt"
    awk -v label="$label" -v names="$scratch/label.txt" '
        BEGIN { while ((getline n < names) > 0) wanted[n] = 1 }
        ($2 in wanted) { sum += $1; count++ }
        END { if (count) printf "%-9s %4d tests %7.1f s summed\n", label, count, sum }' \
        "$scratch/times.txt"
done
awk '{ sum += $1 } END { printf "all       %4d tests %7.1f s summed\n", NR, sum }' \
    "$scratch/times.txt"
if [[ -n "${TIMES_OUT:-}" ]]; then
    cp "$scratch/times.txt" "$TIMES_OUT"
fi
echo "slowest ten:"
head -10 "$scratch/times.txt" | awk '{ printf "  %6.2f s  %s\n", $1, $2 }'
exit "$failed"
