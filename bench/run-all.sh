#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
#
# Builds the benchmarks in release mode into build/bench (CMakePresets.json)
# and runs them all:
# the start-up of the program against the floor window, the response of the
# real window to entries, and the arithmetic over every exercise. The machine
# comes first in the output, so that the figures can be read against it.
#
#   bench/run-all.sh [runs]     runs: alternating start-ups of each (default 30)
#
# Needs what ./build.sh installs (Xvfb, valgrind, libbenchmark-dev among it).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/bench"
runs="${1:-30}"

for tool in cmake Xvfb valgrind /usr/bin/python3; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is missing; ./build.sh test installs everything the benchmarks need" >&2
        exit 1
    fi
done

cd "$root"
cmake --preset bench >/dev/null
cmake --build --preset bench --parallel "$(nproc)" \
    --target firstpaint_program firstpaint_floor floor bench_response bench_arithmetic >/dev/null

echo "== machine"
echo "CPU:    $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores"
echo "Memory: $(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)"
echo "OS:     $(. /etc/os-release && echo "$PRETTY_NAME"), kernel $(uname -r)"
echo "Qt:     $(pkg-config --modversion Qt6Core)"
echo "Load:   $(cut -d' ' -f1-3 /proc/loadavg)"

echo
echo "== start-up to first paint under Xvfb, program against floor"
/usr/bin/python3 "$root/bench/startup.py" --runs "$runs" --instructions --quiet \
    "$build/bench/firstpaint_program" "$build/bench/firstpaint_floor"

echo
echo "== response of the window, headless (medians of 5 repetitions)"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_response" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true 2>&1 | grep -E '^(Benchmark|-+$)|_median'

echo
echo "== arithmetic over every exercise"
"$build/bench/bench_arithmetic" 2>&1 | grep -E '^(Benchmark|-+$|Every)'
